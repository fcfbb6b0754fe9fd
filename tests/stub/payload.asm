; A program that leaves markers: C:\<MARKER> holding "RAN:" and its
; command tail, C:\CHILDBRK.TXT holding the BREAK setting it was started
; with ("ON" or "OFF"), then exit code 5 so that a test sees whether that
; code is passed back. PAYLOAD.COM (the program that tests lock) carries
; filler so that it spans several copy blocks with a partial last one;
; SHELL.COM (built with FILLER=0) stands in for the command interpreter.
%ifndef MARKER
%define MARKER 'RAN.TXT'
%endif
%ifndef FILLER
%define FILLER 5000
%endif
        cpu     8086
        bits    16
        org     100h
        mov     dx, marker
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      .done
        mov     bx, ax
        mov     dx, tag
        mov     cx, 4
        mov     ah, 40h
        int     21h
        mov     dx, 81h
        xor     ch, ch
        mov     cl, [80h]
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
.done:
        mov     ax, 3300h
        int     21h
        mov     si, txt_on
        mov     di, 2
        test    dl, dl
        jnz     .break_known
        mov     si, txt_off
        mov     di, 3
.break_known:
        mov     dx, brk_marker
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      .out
        mov     bx, ax
        mov     dx, si
        mov     cx, di
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
.out:
        mov     ax, 4C05h
        int     21h
marker: db      'C:\', MARKER, 0
brk_marker: db  'C:\CHILDBRK.TXT', 0
txt_on: db      'ON'
txt_off: db     'OFF'
tag:    db      'RAN:'
%assign i 0
%rep FILLER
        db      (i * 7 + 3) & 0FFh
%assign i i + 1
%endrep
