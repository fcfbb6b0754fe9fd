; BRK.COM 0|1|?: sets the DOS BREAK check off (0) or on (1), or records
; it (?) in E:\BRK.TXT as "ON" or "OFF", so that a case sees what a
; program run in between left behind.
        cpu     8086
        bits    16
        org     100h
        mov     al, [82h]
        cmp     al, '?'
        je      .record
        mov     dl, al
        sub     dl, '0'
        cmp     dl, 1
        ja      .fail
        mov     ax, 3301h
        int     21h
        jmp     .out
.record:
        mov     ax, 3300h
        int     21h
        mov     si, txt_on
        mov     cx, 2
        test    dl, dl
        jnz     .write
        mov     si, txt_off
        mov     cx, 3
.write:
        push    cx
        mov     dx, name
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        pop     cx
        jc      .fail
        mov     bx, ax
        mov     dx, si
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
.out:
        mov     ax, 4C00h
        int     21h
.fail:
        mov     ax, 4C01h
        int     21h

name:    db      'E:\BRK.TXT', 0
txt_on:  db      'ON'
txt_off: db      'OFF'
