; LockStub: the DOS real-mode program that heads every locked file.
;
; Build: nasm -f bin -o LockStub.exe LockStub.asm
; The MZ header is written below by hand. The image is padded to whole
; 512-byte pages, because DOS loaders read the whole last page, and the
; password stored right after the image must never be loaded with it.
;
; Layout of a locked file: this image (StubSize bytes), six scrambled
; password bytes, then the locked program unchanged.

        cpu     8086
        bits    16

%ifndef DEFAULT_ADDEND
%define DEFAULT_ADDEND 0
%endif

HDR_SIZE        equ 32          ; 28 header bytes, padded to 2 paragraphs
STACK_BYTES     equ 2048
COPY_BYTES      equ 2048
MAX_LINE        equ 126
PW_LEN          equ 6
PATH_MAX        equ 128

; ---------------------------------------------------------------- header
        section hdr start=0
        db      'MZ'
        dw      STUB_SIZE % 512                 ; bytes in last page (0: full)
        dw      (STUB_SIZE + 511) / 512         ; pages
        dw      0                               ; relocation entries
        dw      HDR_SIZE / 16                   ; header paragraphs
        dw      EXTRA_PARAS                     ; minimum extra memory
        dw      EXTRA_PARAS                     ; maximum: no heap claimed
        dw      0                               ; SS (relative)
        dw      stack_top                       ; SP
        dw      0                               ; checksum
        dw      start                           ; IP
        dw      0                               ; CS (relative)
        dw      28                              ; relocation table offset
        dw      0                               ; overlay number
        times   HDR_SIZE - ($ - $$) db 0

; ------------------------------------------------------------ load module
; One segment: CS = DS = SS, offsets from the start of the load module.
        section code follows=hdr vstart=0

; The block the locker patches. It stays at the start of the load module
; so that its positions do not move when the code changes.
StubSizeConst:  dd      STUB_SIZE
AddendPatch:    dw      DEFAULT_ADDEND          ; low byte patched, high byte 0
BackColorPatch: db      1                       ; Blue
WordColorPatch: db      15                      ; White

start:
        mov     ax, cs
        mov     ds, ax
        mov     [psp_seg], es
        cld

        ; 1. Break check off, and Ctrl+Break kept away from DOS while we run.
        ;    The check is system-wide: the user's setting is kept and put
        ;    back for the program we start and on every way out.
        mov     ax, 3300h
        int     21h
        mov     [old_break], dl
        mov     ax, 3301h
        xor     dl, dl
        int     21h
        mov     ax, 351Bh
        int     21h
        mov     [old_int1b], bx
        mov     [old_int1b+2], es
        mov     dx, break_handler
        mov     ax, 251Bh
        int     21h
        mov     byte [int1b_hooked], 1

        call    find_own_path
        push    ds
        pop     es

        ; 2. Size test: own file opened for reading and writing, longer
        ;    than the image. A read-only file or medium fails here.
        mov     dx, own_path
        mov     ax, 3D02h
        int     21h
        jc      quit
        mov     bx, ax
        xor     cx, cx
        xor     dx, dx
        mov     ax, 4202h
        int     21h
        jnc     .sized
        xor     ax, ax
        xor     dx, dx
.sized:
        mov     si, ax
        mov     di, dx
        mov     ah, 3Eh
        int     21h
        cmp     di, [StubSizeConst+2]
        jb      quit
        ja      .long_enough
        cmp     si, [StubSizeConst]
        jbe     quit
.long_enough:

        ; 3. The six stored bytes; bytes missing at the end read as 1Ah.
        mov     di, stored_pw
        mov     cx, PW_LEN
        mov     al, 1Ah
        rep stosb
        mov     dx, own_path
        mov     ax, 3D00h
        int     21h
        jc      quit
        mov     bx, ax
        mov     dx, [StubSizeConst]
        mov     cx, [StubSizeConst+2]
        mov     ax, 4200h
        int     21h
        jc      .pw_close
        mov     dx, stored_pw
        mov     cx, PW_LEN
        mov     ah, 3Fh
        int     21h
.pw_close:
        mov     ah, 3Eh
        int     21h

        ; 4. Unscramble.
        mov     si, stored_pw
        mov     cx, PW_LEN
        mov     dl, [AddendPatch]
.unscramble:
        sub     [si], dl
        inc     si
        loop    .unscramble

        ; 5. The banner.
        call    screen_init
        mov     al, [BackColorPatch]
        and     al, 07h
        mov     cl, 4
        shl     al, cl
        mov     ah, [text_attr]
        and     ah, 8Fh
        or      ah, al
        mov     [text_attr], ah
        call    clear_screen
        mov     al, [WordColorPatch]
        and     al, 0Fh
        mov     ah, [text_attr]
        and     ah, 70h
        or      ah, al
        mov     [text_attr], ah

        mov     si, banner_top
        call    write_row
        call    new_line
        mov     si, banner_lines
        mov     dh, 1                   ; rows 2 to 5 (0-based 1 to 4)
.banner_row:
        mov     byte [cur_col], 0
        mov     [cur_row], dh
        call    set_cursor
        call    write_row
        call    new_line
        add     si, 80
        inc     dh
        cmp     dh, 5
        jb      .banner_row
        mov     byte [cur_col], 0
        mov     byte [cur_row], 5
        call    set_cursor
        mov     si, banner_bottom
        call    write_row
        call    new_line
        mov     si, txt_prompt
        call    write_asciiz

        ; 6. The typed line.
        call    read_line

        ; Ctrl+Break goes back to its owner once the dialogue is over.
        call    unhook_break

        ; 7. Own file again, positioned at the program. A failure counts
        ;    only when the password matches.
        mov     word [payload_handle], -1
        mov     dx, own_path
        mov     ax, 3D02h
        int     21h
        jc      .compare
        mov     bx, ax
        mov     dx, [StubSizeConst]
        mov     cx, [StubSizeConst+2]
        add     dx, PW_LEN
        adc     cx, 0
        mov     ax, 4200h
        int     21h
        jnc     .positioned
        mov     ah, 3Eh
        int     21h
        jmp     .compare
.positioned:
        mov     [payload_handle], bx

        ; 8. Exact comparison: six characters, case counts.
.compare:
        cmp     word [typed_len], PW_LEN
        jne     wrong_password
        mov     si, stored_pw
        mov     di, typed_line
        push    ds
        pop     es
        mov     cx, PW_LEN
        repe cmpsb
        jne     wrong_password
        jmp     restore

        ; 9. No match: one attempt per start.
wrong_password:
        call    close_payload
        mov     ax, 0E07h
        mov     bh, [vpage]
        int     10h
        call    text_mode
        mov     si, txt_pw_error
        call    write_asciiz
        call    new_line
        jmp     quit

        ; 10. Match: restore in place, then start it.
restore:
        cmp     word [payload_handle], -1
        je      restore_failed

        ; The restored program is made beside the locked file, so that a
        ; rename can put it in place whatever the current drive.
        mov     si, own_path
        mov     di, own_true
        call    true_name
        jc      restore_failed
        mov     si, temp_name
        mov     di, temp_path
        call    beside_own
        mov     si, park_name
        mov     di, park_path
        call    beside_own

        ; Created new, never emptied: a file of that name may hold the only
        ; copy of another program, or be this very file.
        mov     dx, temp_path
        xor     cx, cx
        mov     ah, 5Bh
        int     21h
        jc      restore_failed
        mov     [temp_handle], ax
        mov     byte [temp_made], 1

.copy:
        mov     bx, [payload_handle]
        mov     dx, copy_buf
        mov     cx, COPY_BYTES
        mov     ah, 3Fh
        int     21h
        jc      restore_failed
        test    ax, ax
        jz      .copied
        mov     cx, ax
        mov     bx, [temp_handle]
        mov     dx, copy_buf
        mov     ah, 40h
        int     21h
        jc      restore_failed
        cmp     ax, cx
        jne     restore_failed
        jmp     .copy
.copied:
        mov     bx, [temp_handle]
        mov     ah, 3Eh
        int     21h
        jc      restore_failed          ; temp_handle still set: erased below
        mov     word [temp_handle], -1
        call    close_payload
        call    flush_disks

        ; DOS renames never replace. The locked file steps aside under the
        ; parking name, the restored program takes its name, and only then
        ; is the locked file erased: at every moment a whole copy of the
        ; program stands under one of the three names.
        push    ds
        pop     es
        mov     dx, own_path
        mov     di, park_path
        mov     ah, 56h
        int     21h
        jc      restore_failed          ; nothing moved
        mov     dx, temp_path
        mov     di, own_path
        mov     ah, 56h
        int     21h
        jnc     .in_place
        mov     dx, park_path           ; the locked file back in its place
        mov     di, own_path
        mov     ah, 56h
        int     21h
        jnc     restore_failed
        mov     byte [temp_kept], 1     ; neither copy is at the locked path
        jmp     restore_failed
.in_place:
        call    flush_disks
        ; Should the erase fail, a spare locked copy stays; the restore stands.
        mov     dx, park_path
        mov     ah, 41h
        int     21h

        call    text_mode

        ; COMSPEC /c <own path>
        mov     si, comspec_name
        mov     di, comspec_path
        call    get_env
        cmp     byte [comspec_path], 0
        je      quit
        mov     di, cmd_tail + 1
        mov     si, txt_slash_c
        call    copy_asciiz
        mov     si, own_path
        call    copy_asciiz
        mov     ax, di
        sub     ax, cmd_tail + 1
        cmp     ax, MAX_LINE
        ja      quit
        mov     [cmd_tail], al
        mov     byte [di], 13

        mov     ax, [psp_seg]
        mov     word [exec_block], 0            ; our environment
        mov     word [exec_block+2], cmd_tail
        mov     [exec_block+4], ds
        mov     word [exec_block+6], 5Ch
        mov     [exec_block+8], ax
        mov     word [exec_block+10], 6Ch
        mov     [exec_block+12], ax
        mov     [cs:saved_sp], sp
        mov     [cs:saved_ss], ss
        call    restore_break
        push    ds
        pop     es
        mov     bx, exec_block
        mov     dx, comspec_path
        mov     ax, 4B00h
        int     21h
        cli
        mov     ss, [cs:saved_ss]
        mov     sp, [cs:saved_sp]
        sti
        mov     ax, cs
        mov     ds, ax
        jmp     quit

; Every restore failure: close what is open, remove the temp file this
; run made, report, start nothing. The locked file is then back at its
; path, unless it could not be put back: the temp file stays too.
restore_failed:
        call    close_payload
        mov     bx, [temp_handle]
        cmp     bx, -1
        je      .closed
        mov     ah, 3Eh
        int     21h
        mov     word [temp_handle], -1
.closed:
        cmp     byte [temp_kept], 0
        jne     .report
        cmp     byte [temp_made], 0
        je      .report
        mov     dx, temp_path
        mov     ah, 41h
        int     21h
.report:
        call    text_mode
        mov     si, txt_not_restored
        call    write_asciiz
        call    new_line
        ; fall through

quit:
        call    unhook_break
        call    restore_break
        mov     ax, 4C00h
        int     21h

; ------------------------------------------------------------ helpers

break_handler:
        iret

restore_break:
        mov     ax, 3301h
        mov     dl, [old_break]
        int     21h
        ret

unhook_break:
        cmp     byte [int1b_hooked], 0
        je      .done
        push    ds
        lds     dx, [old_int1b]
        mov     ax, 251Bh
        int     21h
        pop     ds
        mov     byte [int1b_hooked], 0
.done:
        ret

close_payload:
        mov     bx, [payload_handle]
        cmp     bx, -1
        je      .done
        mov     ah, 3Eh
        int     21h
        mov     word [payload_handle], -1
.done:
        ret

; Own path: after the environment's closing empty string, a word count,
; then the full path under which DOS started us (DOS 3 and later).
find_own_path:
        mov     byte [own_path], 0
        mov     es, [psp_seg]
        mov     es, [es:2Ch]
        mov     ax, es
        test    ax, ax
        jz      .done
        xor     si, si
.skip:
        cmp     byte [es:si], 0
        je      .env_end
.skip_str:
        inc     si
        cmp     si, 8000h
        jae     .done
        cmp     byte [es:si], 0
        jne     .skip_str
        inc     si
        jmp     .skip
.env_end:
        inc     si
        cmp     word [es:si], 1
        jb      .done
        add     si, 2
        mov     di, own_path
        mov     cx, PATH_MAX - 1
.copy:
        mov     al, [es:si]
        mov     [di], al
        test    al, al
        jz      .done
        inc     si
        inc     di
        loop    .copy
        mov     byte [own_path], 0      ; too long to be a DOS path
.done:
        ret

; get_env: SI = upper-case name (ASCIIZ), DI = 128-byte buffer for the
; value; empty when absent. Names match without regard to case.
get_env:
        mov     byte [di], 0
        mov     es, [psp_seg]
        mov     es, [es:2Ch]
        mov     ax, es
        test    ax, ax
        jz      .done
        xor     bx, bx
.entry:
        cmp     byte [es:bx], 0
        je      .done
        push    si
        mov     bp, bx
.name:
        lodsb
        test    al, al
        jz      .name_end
        mov     ah, [es:bp]
        cmp     ah, 'a'
        jb      .cmp
        cmp     ah, 'z'
        ja      .cmp
        sub     ah, 20h
.cmp:
        cmp     ah, al
        jne     .next
        inc     bp
        jmp     .name
.name_end:
        cmp     byte [es:bp], '='
        jne     .next
        pop     si
        inc     bp
        mov     cx, PATH_MAX - 1
.value:
        mov     al, [es:bp]
        mov     [di], al
        test    al, al
        jz      .done
        inc     bp
        inc     di
        loop    .value
        mov     byte [di], 0
.done:
        ret
.next:
        pop     si
.skip:
        inc     bx
        cmp     bx, 8000h
        jae     .done
        cmp     byte [es:bx-1], 0
        jne     .skip
        jmp     .entry

; true_name: SI = path, DI = 128-byte buffer; CF on failure.
true_name:
        push    ds
        pop     es
        mov     ah, 60h
        int     21h
        ret

; beside_own: DI := the folder of own_true, backslash included, followed
; by the name at SI.
beside_own:
        push    si
        mov     si, own_true
        mov     bx, di
.folder:
        lodsb
        test    al, al
        jz      .name
        mov     [di], al
        inc     di
        cmp     al, '\'
        jne     .folder
        mov     bx, di                  ; just after the last backslash
        jmp     .folder
.name:
        mov     di, bx
        pop     si
        call    copy_asciiz
        mov     byte [di], 0
        ret

; Whatever DOS still holds in its buffers goes to the disks.
flush_disks:
        mov     ah, 0Dh
        int     21h
        ret

; copy_asciiz: SI -> DI without the terminator; DI left after the copy.
copy_asciiz:
        lodsb
        test    al, al
        jz      .done
        mov     [di], al
        inc     di
        jmp     copy_asciiz
.done:
        ret

; ------------------------------------------------------------ screen

; The screen services start in the current text mode; a graphics mode
; gives way to 80-column colour text.
screen_init:
        mov     ah, 0Fh
        int     10h
        and     al, 7Fh
        cmp     al, 3
        jbe     .is_text
        cmp     al, 7
        je      .is_text
        mov     ax, 0003h
        int     10h
        mov     ah, 0Fh
        int     10h
.is_text:
        mov     [cols], ah
        mov     [vpage], bh
        mov     al, 25
        push    es
        mov     dx, 40h
        mov     es, dx
        mov     dl, [es:84h]
        pop     es
        test    dl, dl
        jz      .rows
        inc     dl
        mov     al, dl
.rows:
        mov     [rows], al
        mov     ah, 03h
        int     10h
        mov     [cur_col], dl
        mov     [cur_row], dh
        mov     ah, 08h
        int     10h
        mov     [start_attr], ah
        mov     [text_attr], ah
        ret

; Mode 3 again, cleared, with the colours found at start.
text_mode:
        mov     ax, 0003h
        int     10h
        mov     ah, 0Fh
        int     10h
        mov     [cols], ah
        mov     [vpage], bh
        mov     byte [rows], 25
        mov     al, [start_attr]
        mov     [text_attr], al
        call    clear_screen
        ret

clear_screen:
        push    ax
        push    bx
        push    cx
        push    dx
        mov     ax, 0600h
        mov     bh, [text_attr]
        xor     cx, cx
        mov     dh, [rows]
        dec     dh
        mov     dl, [cols]
        dec     dl
        int     10h
        mov     byte [cur_col], 0
        mov     byte [cur_row], 0
        call    set_cursor
        pop     dx
        pop     cx
        pop     bx
        pop     ax
        ret

set_cursor:
        push    ax
        push    bx
        push    dx
        mov     ah, 02h
        mov     bh, [vpage]
        mov     dl, [cur_col]
        mov     dh, [cur_row]
        int     10h
        pop     dx
        pop     bx
        pop     ax
        ret

; put_char: AL at the cursor in the current colours; column 80 wraps.
put_char:
        push    ax
        push    bx
        push    cx
        mov     ah, 09h
        mov     bh, [vpage]
        mov     bl, [text_attr]
        mov     cx, 1
        int     10h
        inc     byte [cur_col]
        mov     al, [cur_col]
        cmp     al, [cols]
        jb      .moved
        call    new_line
        jmp     .done
.moved:
        call    set_cursor
.done:
        pop     cx
        pop     bx
        pop     ax
        ret

; new_line: column 1 of the next row, scrolling at the bottom.
new_line:
        push    ax
        push    bx
        push    cx
        push    dx
        mov     byte [cur_col], 0
        inc     byte [cur_row]
        mov     al, [cur_row]
        cmp     al, [rows]
        jb      .moved
        dec     al
        mov     [cur_row], al
        mov     ax, 0601h
        mov     bh, [text_attr]
        xor     cx, cx
        mov     dh, [rows]
        dec     dh
        mov     dl, [cols]
        dec     dl
        int     10h
.moved:
        call    set_cursor
        pop     dx
        pop     cx
        pop     bx
        pop     ax
        ret

; write_row: the 80 bytes at SI.
write_row:
        push    si
        push    cx
        mov     cx, 80
.loop:
        lodsb
        call    put_char
        loop    .loop
        pop     cx
        pop     si
        ret

write_asciiz:
        lodsb
        test    al, al
        jz      .done
        call    put_char
        jmp     write_asciiz
.done:
        ret

; Removes the last echoed asterisk, stepping back over a row boundary.
erase_last:
        mov     al, [cur_col]
        test    al, al
        jz      .prev_row
        dec     byte [cur_col]
        jmp     .blank
.prev_row:
        cmp     byte [cur_row], 0
        je      .blank
        dec     byte [cur_row]
        mov     al, [cols]
        dec     al
        mov     [cur_col], al
.blank:
        call    set_cursor
        mov     ax, 0920h
        mov     bh, [vpage]
        mov     bl, [text_attr]
        mov     cx, 1
        int     10h
        ret

; read_line: keys through BIOS INT 16h; printable codes (32 and up) are
; taken up to 126 and echoed as "*"; Backspace, Esc and Enter edit and
; end the line; everything else is ignored.
read_line:
        mov     word [typed_len], 0
.key:
        xor     ah, ah
        int     16h
        cmp     al, 13
        je      .enter
        cmp     al, 8
        je      .backspace
        cmp     al, 27
        je      .escape
        cmp     al, 32
        jb      .key
        cmp     al, 0E0h
        jne     .printable
        test    ah, ah
        jnz     .key                    ; grey key of an enhanced keyboard
.printable:
        mov     bx, [typed_len]
        cmp     bx, MAX_LINE
        jae     .key
        mov     [typed_line + bx], al
        inc     word [typed_len]
        mov     al, '*'
        call    put_char
        jmp     .key
.backspace:
        cmp     word [typed_len], 0
        je      .key
        dec     word [typed_len]
        call    erase_last
        jmp     .key
.escape:
        cmp     word [typed_len], 0
        je      .key
        dec     word [typed_len]
        call    erase_last
        jmp     .escape
.enter:
        call    new_line
        ret

; ------------------------------------------------------------ data

saved_sp:       dw      0
saved_ss:       dw      0
temp_handle:    dw      -1
payload_handle: dw      -1
int1b_hooked:   db      0
temp_kept:      db      0
old_break:      db      0
temp_made:      db      0
start_attr:     db      0

temp_name:      db      'abcabc.abc', 0
park_name:      db      'abcabc.lck', 0         ; the locked file while it steps aside
comspec_name:   db      'COMSPEC', 0            ; looked up as "comspec", any case
txt_slash_c:    db      '/c ', 0
txt_prompt:     db      'Please input Password: ', 0
txt_pw_error:   db      'Password error...', 0
txt_not_restored: db    'The program could not be restored.', 0

; Banner rows, 80 columns each: a text of n characters sits after
; (78 - n) / 2 + 1 blanks, centred one column to the right.
%macro banner_line 1
%strlen %%n %1
%if %%n > 76
%error banner text longer than 76 characters
%endif
        db      0BAh
        times   (78 - %%n) / 2 + 1 db ' '
        db      %1
        times   78 - ((78 - %%n) / 2 + 1) - %%n db ' '
        db      0BAh
%endmacro

banner_top:
        db      0C9h
        times   78 db 0CDh
        db      0BBh
banner_lines:
        banner_line 'This program is locked by Ornaby.'
        banner_line 'Ask the owner of this program for its password.'
        banner_line ''
        banner_line 'Ornaby program locker'
banner_bottom:
        db      0C8h
        times   78 db 0CDh
        db      0BCh

        ; Whole pages: nothing after the image is ever loaded.
        times   (-(HDR_SIZE + ($ - $$))) & 511 db 0
image_end:

LOAD_SIZE       equ     image_end - StubSizeConst
STUB_SIZE       equ     HDR_SIZE + LOAD_SIZE

; ------------------------------------------------------------ uninitialised
        absolute LOAD_SIZE
psp_seg:        resw    1
old_int1b:      resd    1
cols:           resb    1
rows:           resb    1
vpage:          resb    1
text_attr:      resb    1
cur_col:        resb    1
cur_row:        resb    1
stored_pw:      resb    PW_LEN
                resb    1
typed_len:      resw    1
typed_line:     resb    256
own_path:       resb    PATH_MAX
own_true:       resb    PATH_MAX
temp_path:      resb    PATH_MAX + 16           ; a folder of own_true and a name
park_path:      resb    PATH_MAX + 16
comspec_path:   resb    PATH_MAX
cmd_tail:       resb    PATH_MAX + 2
exec_block:     resw    7
copy_buf:       resb    COPY_BYTES
                alignb  16
stack_base:     resb    STACK_BYTES
stack_top:
bss_end:

EXTRA_PARAS     equ     (bss_end - LOAD_SIZE + 15) / 16
