; FAULT.COM M HH N C: stays resident and meddles with the N-th DOS call
; (INT 21h) of function HH (two hex digits), N and C one digit each.
; M = F: that call and the C-1 calls of HH after it fail (carry set, AX=5,
; access denied) and reach DOS no more. M = K: the program making the call
; is ended there, exit code 7, before DOS sees it, as a crash or a reset
; would end it: whatever it meant to do next is never done.
        cpu     8086
        bits    16
        org     100h

start:  jmp     install

old21:      dd  0
func:       db  0
nth:        db  0
fails:      db  0
mode:       db  0
seen:       db  0

int21:
        cmp     ah, [cs:func]
        jne     .chain
        cmp     byte [cs:seen], 0FFh
        je      .chain
        inc     byte [cs:seen]
        push    ax
        mov     al, [cs:seen]
        cmp     al, [cs:nth]
        pop     ax
        jb      .chain
        cmp     byte [cs:mode], 'K'
        je      .kill
        cmp     byte [cs:fails], 0
        je      .chain
        dec     byte [cs:fails]
        push    bp
        mov     bp, sp
        or      word [bp+6], 1          ; carry in the caller's flags
        pop     bp
        mov     ax, 5
        iret
.kill:
        mov     byte [cs:seen], 0FFh    ; once
        mov     ax, 4C07h
.chain:
        jmp     far [cs:old21]

; AL: hex digit to value in AL.
hex_digit:
        sub     al, '0'
        cmp     al, 9
        jbe     .done
        and     al, 0DFh                ; small letters too
        sub     al, 'A' - '0' - 10
.done:
        ret

install:
        mov     al, [82h]
        and     al, 0DFh
        mov     [mode], al
        mov     al, [84h]
        call    hex_digit
        mov     cl, 4
        shl     al, cl
        mov     ah, al
        mov     al, [85h]
        call    hex_digit
        or      al, ah
        mov     [func], al
        mov     al, [87h]
        sub     al, '0'
        mov     [nth], al
        mov     al, [89h]
        sub     al, '0'
        mov     [fails], al
        mov     ax, 3521h
        int     21h
        mov     [old21], bx
        mov     [old21+2], es
        mov     dx, int21
        mov     ax, 2521h
        int     21h
        mov     dx, (install - start + 100h + 15) / 16
        mov     ax, 3100h
        int     21h
