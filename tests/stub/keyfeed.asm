; KEYFEED.COM <keyfile>: stays resident and answers BIOS keyboard reads
; (INT 16h) from a file of 16-bit key words (scan code high, character
; low). The word FFFFh dumps the text screen to E:\SCRn.BIN instead of
; being returned; INT 16h AH=EFh dumps on request (SCRDUMP.COM). When the
; words run out, reads get Enter so that a stuck case ends instead of
; hanging. Bells written through INT 10h AH=0Eh are counted.
;
; Dump layout: 4000 bytes of B800:0000 (character, attribute pairs), then
; video mode, cursor column, cursor row, bell count.

        cpu     8086
        bits    16
        org     100h

MAX_KEYS equ    1024

start:  jmp     install

old16:      dd  0
old10:      dd  0
key_pos:    dw  0
key_count:  dw  0
bells:      db  0
dump_name:  db  'E:\SCR0.BIN', 0
trailer:    db  0, 0, 0, 0

int10:
        cmp     ax, 0E07h
        jne     .chain
        inc     byte [cs:bells]
.chain:
        jmp     far [cs:old10]

int16:
        cmp     ah, 00h
        je      .read
        cmp     ah, 10h
        je      .read
        cmp     ah, 01h
        je      .peek
        cmp     ah, 11h
        je      .peek
        cmp     ah, 0EFh
        je      .dump_req
        jmp     far [cs:old16]
.dump_req:
        call    dump
        iret
.read:
        call    pending_dumps
        call    next_word
        jc      .enter
        inc     word [cs:key_pos]
        iret
.enter:
        mov     ax, 1C0Dh
        iret
.peek:
        call    pending_dumps
        call    next_word
        jc      .chain_peek
        ; ZF clear: a key is waiting
        push    bp
        mov     bp, sp
        and     word [bp+6], 0FFBFh
        pop     bp
        iret
.chain_peek:
        jmp     far [cs:old16]

; next_word: AX = word at key_pos, CF when none left.
next_word:
        push    bx
        mov     bx, [cs:key_pos]
        cmp     bx, [cs:key_count]
        jae     .none
        shl     bx, 1
        mov     ax, [cs:keys + bx]
        pop     bx
        clc
        ret
.none:
        pop     bx
        stc
        ret

pending_dumps:
        push    ax
.again:
        call    next_word
        jc      .done
        cmp     ax, 0FFFFh
        jne     .done
        inc     word [cs:key_pos]
        call    dump
        jmp     .again
.done:
        pop     ax
        ret

dump:
        push    ax
        push    bx
        push    cx
        push    dx
        push    ds
        push    es
        push    cs
        pop     ds
        mov     dx, dump_name
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      .out
        mov     bx, ax
        mov     ax, 40h
        mov     es, ax
        mov     al, [es:49h]
        mov     [trailer], al
        mov     ax, [es:50h]
        mov     [trailer+1], ax
        mov     al, [bells]
        mov     [trailer+3], al
        push    ds
        mov     ax, 0B800h
        mov     ds, ax
        xor     dx, dx
        mov     cx, 4000
        mov     ah, 40h
        int     21h
        pop     ds
        mov     dx, trailer
        mov     cx, 4
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
        inc     byte [dump_name + 6]
.out:
        pop     es
        pop     ds
        pop     dx
        pop     cx
        pop     bx
        pop     ax
        ret

install:
        ; the file name from the command tail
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
        mov     ax, 3D00h
        int     21h
        jc      .fail
        mov     bx, ax
        mov     dx, keys
        mov     cx, MAX_KEYS * 2
        mov     ah, 3Fh
        int     21h
        jc      .fail
        shr     ax, 1
        mov     [key_count], ax
        mov     ah, 3Eh
        int     21h

        mov     ax, 3516h
        int     21h
        mov     [old16], bx
        mov     [old16+2], es
        mov     ax, 3510h
        int     21h
        mov     [old10], bx
        mov     [old10+2], es
        mov     dx, int16
        mov     ax, 2516h
        int     21h
        mov     dx, int10
        mov     ax, 2510h
        int     21h
        mov     dx, (resident_end - start + 100h + 15) / 16
        mov     ax, 3100h
        int     21h
.fail:
        mov     ax, 4C01h
        int     21h

; The key buffer follows the install code, which reads the file into it.
keys:
resident_end equ keys + MAX_KEYS * 2
