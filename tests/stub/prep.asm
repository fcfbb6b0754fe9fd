; PREP.COM G|C: leaves the screen as a case needs it before the stub
; starts. G: graphics mode 13h. C: the text screen cleared to yellow on
; blue (1Eh), cursor home.
        cpu     8086
        bits    16
        org     100h
        mov     al, [82h]
        cmp     al, 'G'
        jne     .colour
        mov     ax, 0013h
        int     10h
        jmp     .out
.colour:
        cmp     al, 'C'
        jne     .out
        mov     ax, 0600h
        mov     bh, 1Eh
        xor     cx, cx
        mov     dx, 184Fh
        int     10h
        mov     ah, 02h
        xor     bh, bh
        xor     dx, dx
        int     10h
.out:
        mov     ax, 4C00h
        int     21h
