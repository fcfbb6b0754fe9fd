; LAUNCH.COM <path>: starts <path> through DOS EXEC, whatever its
; extension, with an empty command line, and ends with its exit code.
        cpu     8086
        bits    16
        org     100h

        mov     sp, stack_top
        mov     bx, (stack_top - $$ + 100h + 15) / 16
        mov     ah, 4Ah
        int     21h
        mov     si, 81h
.skip:
        lodsb
        cmp     al, ' '
        je      .skip
        dec     si
        mov     dx, si
.name:
        lodsb
        cmp     al, ' '
        ja      .name
        mov     byte [si-1], 0
        mov     [block+4], cs
        mov     [block+8], cs
        mov     [block+12], cs
        mov     bx, block
        mov     ax, 4B00h
        int     21h
        mov     ax, cs
        mov     ss, ax
        mov     sp, stack_top
        mov     ds, ax
        mov     es, ax
        mov     al, 1
        jc      .out
        mov     ah, 4Dh
        int     21h
.out:
        mov     ah, 4Ch
        int     21h

tail:   db      0, 13
block:  dw      0, tail, 0, 5Ch, 0, 6Ch, 0
        align   2
        times   256 db 0
stack_top:
