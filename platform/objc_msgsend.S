/* Message dispatch for the stand-in object run time (x86-64 System V).
 *
 * objc_msgSend(receiver, selector, ...) and
 * objc_msgSendSuper(struct objc_super *, selector, ...) find the method and
 * jump to it with every argument register and the caller's stack untouched,
 * so the method sees exactly the arguments of the typed call: integer and
 * pointer arguments in rdi..r9, floating-point ones in xmm0..xmm7, rectangles
 * and other large structures on the stack. A nil receiver returns zero in
 * rax, rdx, xmm0 and xmm1. An unknown selector aborts inside the lookup.
 */

    .text

#define SAVE_ARGS \
    subq    $200, %rsp;             \
    .cfi_adjust_cfa_offset 200;     \
    movaps  %xmm0, 0(%rsp);         \
    movaps  %xmm1, 16(%rsp);        \
    movaps  %xmm2, 32(%rsp);        \
    movaps  %xmm3, 48(%rsp);        \
    movaps  %xmm4, 64(%rsp);        \
    movaps  %xmm5, 80(%rsp);        \
    movaps  %xmm6, 96(%rsp);        \
    movaps  %xmm7, 112(%rsp);       \
    movq    %rdi, 128(%rsp);        \
    movq    %rsi, 136(%rsp);        \
    movq    %rdx, 144(%rsp);        \
    movq    %rcx, 152(%rsp);        \
    movq    %r8, 160(%rsp);         \
    movq    %r9, 168(%rsp);         \
    movq    %rax, 176(%rsp)

#define RESTORE_ARGS \
    movaps  0(%rsp), %xmm0;         \
    movaps  16(%rsp), %xmm1;        \
    movaps  32(%rsp), %xmm2;        \
    movaps  48(%rsp), %xmm3;        \
    movaps  64(%rsp), %xmm4;        \
    movaps  80(%rsp), %xmm5;        \
    movaps  96(%rsp), %xmm6;        \
    movaps  112(%rsp), %xmm7;       \
    movq    128(%rsp), %rdi;        \
    movq    136(%rsp), %rsi;        \
    movq    144(%rsp), %rdx;        \
    movq    152(%rsp), %rcx;        \
    movq    160(%rsp), %r8;         \
    movq    168(%rsp), %r9;         \
    movq    176(%rsp), %rax;        \
    addq    $200, %rsp;             \
    .cfi_adjust_cfa_offset -200

    .globl  objc_msgSend
    .type   objc_msgSend, @function
    .p2align 4
objc_msgSend:
    .cfi_startproc
    endbr64
    testq   %rdi, %rdi
    jz      1f
    SAVE_ARGS
    /* rdi = receiver, rsi = selector: the lookup's own arguments. */
    call    pl_objc_lookup@PLT
    movq    %rax, %r11
    RESTORE_ARGS
    jmp     *%r11
1:
    xorl    %eax, %eax
    xorl    %edx, %edx
    pxor    %xmm0, %xmm0
    pxor    %xmm1, %xmm1
    ret
    .cfi_endproc
    .size   objc_msgSend, .-objc_msgSend

    .globl  objc_msgSendSuper
    .type   objc_msgSendSuper, @function
    .p2align 4
objc_msgSendSuper:
    .cfi_startproc
    endbr64
    testq   %rdi, %rdi
    jz      1f
    cmpq    $0, (%rdi)
    je      1f
    SAVE_ARGS
    /* rdi = struct objc_super *, rsi = selector. */
    call    pl_objc_lookup_super@PLT
    movq    %rax, %r11
    RESTORE_ARGS
    /* The method receives the real receiver, not the objc_super record. */
    movq    (%rdi), %rdi
    jmp     *%r11
1:
    xorl    %eax, %eax
    xorl    %edx, %edx
    pxor    %xmm0, %xmm0
    pxor    %xmm1, %xmm1
    ret
    .cfi_endproc
    .size   objc_msgSendSuper, .-objc_msgSendSuper

    .section .note.GNU-stack,"",@progbits
