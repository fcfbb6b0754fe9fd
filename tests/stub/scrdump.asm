; SCRDUMP.COM: asks the resident KEYFEED for a screen dump.
        cpu     8086
        bits    16
        org     100h
        mov     ah, 0EFh
        int     16h
        mov     ax, 4C00h
        int     21h
