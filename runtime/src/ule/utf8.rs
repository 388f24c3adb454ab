//! UTF-8 validation of the short strings that records hold, and of the
//! data of a vector of strings.
//!
//! `core::str::from_utf8` costs tens of nanoseconds on a short string: a
//! call, then a loop over its bytes that branches on each byte's kind and
//! on the alignment of its input; on text that mixes ASCII with other
//! characters it leaves its word-at-a-time path at each of them. Here short
//! strings are checked without branching on their bytes: ASCII by a few
//! overlapping word reads, any other short string by a table-driven
//! automaton that takes one table read and one shift per byte. Longer input
//! is skipped 64 or 16 bytes at a time where it is ASCII, and read by the
//! same automaton elsewhere. Input of at least 256 bytes is checked 32
//! bytes at a time by table lookups where the processor has AVX2, and is
//! otherwise cut into pieces whose runs of the automaton go side by side.

/// The high bit of each byte of a word.
const HIGH_BITS: u64 = 0x8080_8080_8080_8080;

/// The longest input that [`is_short_ascii`] reads.
const SHORT: usize = 32;

/// Whether `bytes` is valid UTF-8.
#[inline]
pub(crate) fn is_utf8(bytes: &[u8]) -> bool {
    if bytes.len() > SHORT {
        return is_long_utf8(bytes);
    }
    is_short_ascii(bytes) || automaton_accepts(bytes)
}

/// Input at least this long is read as [`LANES`] pieces side by side.
const SPLIT: usize = 256;

/// The number of pieces that [`is_split_utf8`] reads side by side.
const LANES: usize = 4;

/// [`is_utf8`] for longer input, such as the data of a vector of strings.
fn is_long_utf8(bytes: &[u8]) -> bool {
    #[cfg(target_arch = "x86_64")]
    if bytes.len() >= SPLIT && wide::available() {
        // SAFETY: `available` found AVX2 on this processor, enabled by the
        // operating system.
        return unsafe { wide::is_utf8(bytes) };
    }
    if bytes.len() >= SPLIT {
        is_split_utf8(bytes)
    } else {
        is_serial_utf8(bytes)
    }
}

/// Between characters, ASCII is skipped 64 bytes at a time, then 16 at a
/// time inside a 64-byte stretch that is not all ASCII; the automaton reads
/// every other 16-byte block byte by byte.
fn is_serial_utf8(bytes: &[u8]) -> bool {
    let mut stretches = bytes.chunks_exact(64);
    let mut state = ACCEPT;
    for stretch in &mut stretches {
        if is_accept(state) && is_ascii_block(stretch) {
            continue;
        }
        state = run_blocks(state, stretch);
    }
    is_accept(run_blocks(state, stretches.remainder()))
}

/// [`is_utf8`] for input of at least [`SPLIT`] bytes.
///
/// Each step of the automaton waits for the one before it, so one run over
/// text that is not ASCII leaves most of the core idle. The input is cut
/// into [`LANES`] pieces, each cut before a byte that is not a continuation
/// byte, and the pieces are read in step, 16 bytes of each at a time: their
/// runs do not depend on each other. In valid UTF-8 such a byte begins a
/// character, so the text is valid exactly when every piece is valid on its
/// own.
fn is_split_utf8(bytes: &[u8]) -> bool {
    let Some(lanes) = cut_into_lanes(bytes) else {
        return false;
    };
    let shortest = lanes.iter().map(|lane| lane.len()).min().unwrap_or(0);
    let whole = shortest - shortest % 16;
    let mut states = [ACCEPT; LANES];
    for at in (0..whole).step_by(16) {
        let blocks: [&[u8; 16]; LANES] =
            core::array::from_fn(|lane| block_at(lanes[lane], at));
        if states.iter().all(|&state| is_accept(state))
            && blocks.iter().all(|block| is_ascii_block(&block[..]))
        {
            continue;
        }
        for i in 0..16 {
            for (state, block) in states.iter_mut().zip(&blocks) {
                *state = step(*state, block[i]);
            }
        }
    }
    lanes
        .iter()
        .zip(states)
        .all(|(lane, state)| is_accept(run_blocks(state, &lane[whole..])))
}

/// The 16 bytes of `lane` from `at`.
#[inline]
fn block_at(lane: &[u8], at: usize) -> &[u8; 16] {
    lane[at..at + 16]
        .try_into()
        .expect("a whole block of the shortest lane")
}

/// `bytes` cut into [`LANES`] pieces of about equal length, each piece but
/// the first starting at a byte that is not a continuation byte; `None`
/// where no such byte is near a cut: four continuation bytes in a row are
/// never UTF-8.
fn cut_into_lanes(bytes: &[u8]) -> Option<[&[u8]; LANES]> {
    let mut cuts = [bytes.len(); LANES + 1];
    cuts[0] = 0;
    for (lane, cut) in cuts.iter_mut().enumerate().take(LANES).skip(1) {
        // The cuts are at least SPLIT / LANES - 3 bytes apart, so moving
        // one by up to three bytes keeps them in order.
        let target = bytes.len() / LANES * lane;
        let offset = bytes[target..target + 4]
            .iter()
            .position(|&byte| !is_continuation(byte))?;
        *cut = target + offset;
    }
    Some(core::array::from_fn(|lane| &bytes[cuts[lane]..cuts[lane + 1]]))
}

/// Whether `byte` is a continuation byte, `0b10xx_xxxx`.
#[inline]
fn is_continuation(byte: u8) -> bool {
    (byte as i8) < -0x40
}

/// The automaton's state after `bytes`, from `state`, skipping the 16-byte
/// blocks of ASCII that start between characters.
#[inline]
fn run_blocks(mut state: u64, bytes: &[u8]) -> u64 {
    let mut blocks = bytes.chunks_exact(16);
    for block in &mut blocks {
        if is_accept(state) && is_ascii_block(block) {
            continue;
        }
        state = run(state, block);
    }
    run(state, blocks.remainder())
}

/// Whether `block`, a whole number of words long, is ASCII.
#[inline]
fn is_ascii_block(block: &[u8]) -> bool {
    block
        .chunks_exact(8)
        .fold(0, |bits, chunk| bits | word(chunk))
        & HIGH_BITS
        == 0
}

/// The eight bytes of `bytes` as a word.
#[inline]
fn word(bytes: &[u8]) -> u64 {
    let mut buf = [0u8; 8];
    buf.copy_from_slice(bytes);
    u64::from_ne_bytes(buf)
}

/// Whether `bytes`, at most [`SHORT`] long, is ASCII: the OR of two to four
/// words (or halves, or bytes) that together cover the input, overlapping
/// where it is not a multiple of their size. One branch on the length
/// class, none on the bytes.
#[inline]
fn is_short_ascii(bytes: &[u8]) -> bool {
    let n = bytes.len();
    debug_assert!(n <= SHORT);
    let word = |at: usize| word(&bytes[at..at + 8]);
    let half = |at: usize| {
        let mut buf = [0u8; 4];
        buf.copy_from_slice(&bytes[at..at + 4]);
        u64::from(u32::from_ne_bytes(buf))
    };
    let bits = if n >= 8 {
        // From 8 to 32 bytes without a branch on the length: below 16
        // bytes the middle words fall on the first and the last.
        word(0) | word((n - 8).min(8)) | word(n.saturating_sub(16)) | word(n - 8)
    } else if n >= 4 {
        half(0) | half(n - 4)
    } else if n >= 1 {
        u64::from(bytes[0] | bytes[n / 2] | bytes[n - 1])
    } else {
        0
    };
    bits & HIGH_BITS == 0
}

// The automaton of well-formed UTF-8 (the Unicode Standard's table of
// well-formed byte sequences): a state says what the rest of the current
// character may be. Each state is a multiple of 6, the position of its
// 6-bit field in a table row; the row of a byte holds, in each state's
// field, the state that the byte leads to.
const ACCEPT: u64 = 0; // between characters
const REJECT: u64 = 6; // not UTF-8; never left
const CONT_1: u64 = 12; // one continuation byte to go
const CONT_2: u64 = 18; // two to go
const AFTER_E0: u64 = 24; // A0..=BF, then one (no overlong form)
const AFTER_ED: u64 = 30; // 80..=9F, then one (no surrogate)
const AFTER_F0: u64 = 36; // 90..=BF, then two (no overlong form)
const AFTER_F1_F3: u64 = 42; // 80..=BF, then two
const AFTER_F4: u64 = 48; // 80..=8F, then two (nothing above U+10FFFF)

/// The state after `byte` in `state`.
const fn transition(state: u64, byte: u8) -> u64 {
    let continuation = matches!(byte, 0x80..=0xbf);
    match state {
        ACCEPT => match byte {
            0x00..=0x7f => ACCEPT,
            0xc2..=0xdf => CONT_1,
            0xe0 => AFTER_E0,
            0xe1..=0xec | 0xee..=0xef => CONT_2,
            0xed => AFTER_ED,
            0xf0 => AFTER_F0,
            0xf1..=0xf3 => AFTER_F1_F3,
            0xf4 => AFTER_F4,
            _ => REJECT,
        },
        CONT_1 if continuation => ACCEPT,
        CONT_2 if continuation => CONT_1,
        AFTER_E0 if matches!(byte, 0xa0..=0xbf) => CONT_1,
        AFTER_ED if matches!(byte, 0x80..=0x9f) => CONT_1,
        AFTER_F0 if matches!(byte, 0x90..=0xbf) => CONT_2,
        AFTER_F1_F3 if continuation => CONT_2,
        AFTER_F4 if matches!(byte, 0x80..=0x8f) => CONT_2,
        _ => REJECT,
    }
}

/// One row per byte value: the next state of every state, each in that
/// state's field.
static ROWS: [u64; 256] = {
    let mut rows = [0u64; 256];
    let mut byte = 0;
    while byte < 256 {
        let mut state = ACCEPT;
        while state <= AFTER_F4 {
            rows[byte] |= transition(state, byte as u8) << state;
            state += 6;
        }
        byte += 1;
    }
    rows
};

/// The state after `byte` in `state`.
///
/// A state value carries, above its low six bits, what is left of the row
/// it was read from. The shift reads only the low six bits (that is what
/// `wrapping_shr` does with a count, and one shift instruction does), so
/// the step is one table read, which does not wait for the state, and one
/// shift, which does: the run's chain is one instruction per byte.
#[inline]
fn step(state: u64, byte: u8) -> u64 {
    // Truncating to u32 keeps the low six bits, all the shift reads.
    ROWS[usize::from(byte)].wrapping_shr(state as u32)
}

/// Whether a state value from [`step`] is [`ACCEPT`].
#[inline]
fn is_accept(state: u64) -> bool {
    state & 63 == ACCEPT
}

/// The automaton's state after `bytes`, from `state`.
#[inline]
fn run(state: u64, bytes: &[u8]) -> u64 {
    bytes.iter().fold(state, |state, &byte| step(state, byte))
}

/// Whether the automaton, run over `bytes`, ends between characters.
#[inline]
fn automaton_accepts(bytes: &[u8]) -> bool {
    is_accept(run(ACCEPT, bytes))
}

/// UTF-8 validation 32 bytes at a time with AVX2, where the processor has
/// it: each byte is judged with the three bytes before it by table lookups
/// on their high and low halves (the method of Keiser and Lemire,
/// "Validating UTF-8 in less than one instruction per byte", 2021).
#[cfg(target_arch = "x86_64")]
// The intrinsics are unsafe functions before Rust 1.87 and safe ones inside
// an AVX2 function after it, so their calls stand in `unsafe` blocks that
// newer compilers find unneeded.
#[allow(unused_unsafe)]
mod wide {
    use core::arch::x86_64::{
        __cpuid, __cpuid_count, __m256i, _mm256_alignr_epi8, _mm256_and_si256,
        _mm256_broadcastsi128_si256, _mm256_cmpgt_epi8, _mm256_loadu_si256,
        _mm256_movemask_epi8, _mm256_or_si256, _mm256_permute2x128_si256, _mm256_set1_epi8,
        _mm256_setzero_si256, _mm256_shuffle_epi8, _mm256_srli_epi16, _mm256_subs_epu8,
        _mm256_testz_si256, _mm256_xor_si256, _mm_loadu_si128, _xgetbv,
    };
    use core::sync::atomic::{AtomicU8, Ordering::Relaxed};

    /// Whether AVX2 may be used: 0 not yet asked, 1 no, 2 yes.
    static AVX2: AtomicU8 = AtomicU8::new(0);

    /// Whether the processor has AVX2 and the operating system saves its
    /// registers. Asked once; a race only asks twice.
    #[inline]
    pub(super) fn available() -> bool {
        match AVX2.load(Relaxed) {
            0 => {
                let found = detect();
                AVX2.store(if found { 2 } else { 1 }, Relaxed);
                found
            }
            known => known == 2,
        }
    }

    #[cold]
    // CPUID is a safe function since Rust 1.87 and an unsafe one before.
    #[allow(unused_unsafe)]
    fn detect() -> bool {
        // SAFETY: every x86_64 processor has CPUID and its leaves 0 and 1.
        let (top, features) = unsafe { (__cpuid(0).eax, __cpuid(1)) };
        let os_saves_registers = features.ecx & (1 << 27) != 0;
        let avx = features.ecx & (1 << 28) != 0;
        if top < 7 || !os_saves_registers || !avx {
            return false;
        }
        // SAFETY: OSXSAVE (leaf 1, ECX bit 27) says XGETBV is enabled.
        let saved = unsafe { xcr0() };
        // The operating system saves the SSE and AVX registers (XCR0 bits 1
        // and 2), and leaf 7 lists AVX2 (EBX bit 5).
        // SAFETY: leaf 7 exists (`top` >= 7).
        saved & 0b110 == 0b110 && unsafe { __cpuid_count(7, 0) }.ebx & (1 << 5) != 0
    }

    /// XCR0, the register states that the operating system saves.
    ///
    /// # Safety
    ///
    /// The processor must have XGETBV enabled (OSXSAVE).
    #[target_feature(enable = "xsave")]
    unsafe fn xcr0() -> u64 {
        // SAFETY: the caller checked OSXSAVE, without which XGETBV faults.
        unsafe { _xgetbv(0) }
    }

    // One bit per fault that a pair of bytes can show, set in each of the
    // three tables below where the half-byte it is indexed by allows that
    // fault: a pair shows a fault when all three tables agree on it.
    const TOO_SHORT: u8 = 1 << 0; // a lead, then ASCII or another lead
    const TOO_LONG: u8 = 1 << 1; // ASCII, then a continuation byte
    const OVERLONG_3: u8 = 1 << 2; // E0 80..=9F
    const TOO_LARGE: u8 = 1 << 3; // F4 90..=BF, F5..=FF 90..=BF
    const SURROGATE: u8 = 1 << 4; // ED A0..=BF
    const OVERLONG_2: u8 = 1 << 5; // C0 or C1, then a continuation byte
    const TOO_LARGE_1000: u8 = 1 << 6; // F5..=FF 80..=8F
    const OVERLONG_4: u8 = 1 << 6; // F0 80..=8F
    // Two continuation bytes in a row: a fault unless the second is the
    // third or fourth byte of a character, which the check flips.
    const TWO_CONTS: u8 = 1 << 7;
    const CARRY: u8 = TOO_SHORT | TOO_LONG | TWO_CONTS;

    /// By the high half of the first byte of a pair.
    const FIRST_HIGH: [u8; 16] = [
        TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG,
        TWO_CONTS, TWO_CONTS, TWO_CONTS, TWO_CONTS,
        TOO_SHORT | OVERLONG_2,
        TOO_SHORT,
        TOO_SHORT | OVERLONG_3 | SURROGATE,
        TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4,
    ];

    /// By the low half of the first byte of a pair.
    const FIRST_LOW: [u8; 16] = [
        CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4,
        CARRY | OVERLONG_2,
        CARRY,
        CARRY,
        CARRY | TOO_LARGE,
        CARRY | TOO_LARGE | TOO_LARGE_1000,
        CARRY | TOO_LARGE | TOO_LARGE_1000,
        CARRY | TOO_LARGE | TOO_LARGE_1000,
        CARRY | TOO_LARGE | TOO_LARGE_1000,
        CARRY | TOO_LARGE | TOO_LARGE_1000,
        CARRY | TOO_LARGE | TOO_LARGE_1000,
        CARRY | TOO_LARGE | TOO_LARGE_1000,
        CARRY | TOO_LARGE | TOO_LARGE_1000,
        CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE,
        CARRY | TOO_LARGE | TOO_LARGE_1000,
        CARRY | TOO_LARGE | TOO_LARGE_1000,
    ];

    /// By the high half of the second byte of a pair.
    const SECOND_HIGH: [u8; 16] = [
        TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
        TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,
    ];

    /// Per byte of a block, the largest value that leaves no character
    /// unfinished at its end: below F0 three bytes from the end, below E0
    /// two from it, below C0 at the last byte.
    const COMPLETE_BELOW: [u8; 32] = {
        let mut max = [0xff; 32];
        max[29] = 0xf0 - 1;
        max[30] = 0xe0 - 1;
        max[31] = 0xc0 - 1;
        max
    };

    /// The fault state carried from block to block.
    struct Check {
        /// Nonzero where a fault was seen.
        faults: __m256i,
        /// The block before, whose last three bytes precede this one's.
        previous: __m256i,
        /// Nonzero where the block before ends inside a character.
        unfinished: __m256i,
        first_high: __m256i,
        first_low: __m256i,
        second_high: __m256i,
        complete_below: __m256i,
    }

    /// `table` in both 16-byte lanes of a vector.
    #[inline]
    #[target_feature(enable = "avx2")]
    unsafe fn in_both_lanes(table: &[u8; 16]) -> __m256i {
        // SAFETY: `table` is 16 readable bytes; the load is unaligned; the
        // caller runs on a processor with AVX2.
        unsafe { _mm256_broadcastsi128_si256(_mm_loadu_si128(table.as_ptr().cast())) }
    }

    impl Check {
        #[inline]
        #[target_feature(enable = "avx2")]
        unsafe fn new() -> Check {
            // SAFETY: the caller runs on a processor with AVX2.
            let zero = unsafe { _mm256_setzero_si256() };
            Check {
                faults: zero,
                previous: zero,
                unfinished: zero,
                // SAFETY (the four): the caller runs on a processor with
                // AVX2, and each array is as long as its load.
                first_high: unsafe { in_both_lanes(&FIRST_HIGH) },
                first_low: unsafe { in_both_lanes(&FIRST_LOW) },
                second_high: unsafe { in_both_lanes(&SECOND_HIGH) },
                complete_below: unsafe {
                    _mm256_loadu_si256(COMPLETE_BELOW.as_ptr().cast())
                },
            }
        }

        /// Checks the next 32 bytes.
        #[inline]
        #[target_feature(enable = "avx2")]
        unsafe fn block(&mut self, input: __m256i) {
            // SAFETY: the caller runs on a processor with AVX2; the
            // intrinsics work on registers only.
            unsafe {
                if _mm256_movemask_epi8(input) == 0 {
                    // ASCII: faultless, unless the block before ends inside a
                    // character.
                    self.faults = _mm256_or_si256(self.faults, self.unfinished);
                    self.unfinished = _mm256_setzero_si256();
                    self.previous = input;
                    return;
                }
                // The input moved by 1, 2 and 3 bytes, the last bytes of the
                // block before coming in first.
                let joined = _mm256_permute2x128_si256::<0x21>(self.previous, input);
                let before_1 = _mm256_alignr_epi8::<15>(input, joined);
                let before_2 = _mm256_alignr_epi8::<14>(input, joined);
                let before_3 = _mm256_alignr_epi8::<13>(input, joined);
                let low_half = _mm256_set1_epi8(0x0f);
                let high = |v| _mm256_and_si256(_mm256_srli_epi16::<4>(v), low_half);
                let pair_faults = _mm256_and_si256(
                    _mm256_and_si256(
                        _mm256_shuffle_epi8(self.first_high, high(before_1)),
                        _mm256_shuffle_epi8(self.first_low, _mm256_and_si256(before_1, low_half)),
                    ),
                    _mm256_shuffle_epi8(self.second_high, high(input)),
                );
                // Third and fourth bytes of a character: two or three bytes
                // after a lead of E0.. or F0.., where two continuation bytes in
                // a row are required rather than a fault.
                let third = _mm256_subs_epu8(before_2, _mm256_set1_epi8((0xe0u8 - 1) as i8));
                let fourth = _mm256_subs_epu8(before_3, _mm256_set1_epi8((0xf0u8 - 1) as i8));
                let zero = _mm256_setzero_si256();
                let later = _mm256_cmpgt_epi8(_mm256_or_si256(third, fourth), zero);
                let required = _mm256_and_si256(later, _mm256_set1_epi8(TWO_CONTS as i8));
                self.faults = _mm256_or_si256(self.faults, _mm256_xor_si256(required, pair_faults));
                self.unfinished = _mm256_subs_epu8(input, self.complete_below);
                self.previous = input;
            }
        }
    }

    /// Whether `bytes` is valid UTF-8.
    ///
    /// # Safety
    ///
    /// The processor must have AVX2 ([`available`]).
    #[target_feature(enable = "avx2")]
    pub(super) unsafe fn is_utf8(bytes: &[u8]) -> bool {
        // SAFETY: the caller runs this on a processor with AVX2.
        let mut check = unsafe { Check::new() };
        let mut blocks = bytes.chunks_exact(32);
        for block in &mut blocks {
            // SAFETY: `block` is 32 readable bytes; the load is unaligned;
            // AVX2 as above.
            unsafe { check.block(_mm256_loadu_si256(block.as_ptr().cast())) };
        }
        let rest = blocks.remainder();
        if !rest.is_empty() {
            // The last bytes, then zeros: ASCII, which ends no character
            // and finishes none.
            let mut last = [0u8; 32];
            last[..rest.len()].copy_from_slice(rest);
            // SAFETY: as above, for the 32 bytes of `last`.
            unsafe { check.block(_mm256_loadu_si256(last.as_ptr().cast())) };
        }
        // SAFETY: AVX2 as above; register operations only.
        unsafe {
            let faults = _mm256_or_si256(check.faults, check.unfinished);
            _mm256_testz_si256(faults, faults) == 1
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use alloc::vec::Vec;

    /// `is_utf8`, and each way of reading long input that this processor
    /// can run, judge `bytes` as `from_utf8` does.
    fn agrees(bytes: &[u8]) {
        let valid = core::str::from_utf8(bytes).is_ok();
        assert_eq!(is_utf8(bytes), valid, "{bytes:02x?}");
        assert_eq!(is_serial_utf8(bytes), valid, "serial: {bytes:02x?}");
        if bytes.len() >= SPLIT {
            assert_eq!(is_split_utf8(bytes), valid, "in pieces: {bytes:02x?}");
        }
        #[cfg(target_arch = "x86_64")]
        if wide::available() {
            // SAFETY: `available` found AVX2.
            assert_eq!(unsafe { wide::is_utf8(bytes) }, valid, "AVX2: {bytes:02x?}");
        }
    }

    /// Every sequence of one or two bytes, and every three-byte sequence
    /// that starts with a lead byte, each at every position of a word and
    /// at both sides of a stretch's minimum length.
    #[test]
    fn agrees_with_core_on_every_short_sequence() {
        let mut buf = Vec::new();
        for pad in [0, 3, 7, 8, 13, 40] {
            for a in 0..=255u8 {
                for b in 0..=255u8 {
                    for tail in [&[][..], &[b'x'][..]] {
                        buf.clear();
                        buf.resize(pad, b'a');
                        buf.extend_from_slice(&[a, b]);
                        buf.extend_from_slice(tail);
                        agrees(&buf);
                        agrees(&buf[pad..pad + 1]);
                    }
                }
            }
        }
        for a in 0xc0..=0xffu8 {
            for b in 0..=255u8 {
                for c in 0..=255u8 {
                    agrees(&[a, b, c]);
                    agrees(&[b'a', b'b', b'c', b'd', b'e', b'f', b'g', a, b, c, b'z']);
                }
            }
        }
    }

    /// ASCII of every short length with one byte, or one character, in
    /// place at every position: no byte may escape the ASCII test.
    #[test]
    fn agrees_with_core_on_one_other_byte_in_short_ascii() {
        for n in 0..=2 * SHORT {
            for at in 0..n {
                for other in [&[0x80][..], &[0xc3], &[0xff], "é".as_bytes(), "中".as_bytes()] {
                    let mut bytes = b"s".repeat(n);
                    let end = (at + other.len()).min(n);
                    bytes[at..end].copy_from_slice(&other[..end - at]);
                    agrees(&bytes);
                }
            }
        }
    }

    /// Every pair of bytes, and every lead byte followed by two bytes from
    /// the edges of the byte ranges (or three, for four-byte leads), inside
    /// long ASCII text across the edges of its 16- and 32-byte blocks and
    /// cut short at the end.
    #[test]
    fn agrees_with_core_on_sequences_inside_long_text() {
        let edges = [
            0x00, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc2, 0xdf, 0xe0, 0xed, 0xef,
            0xf0, 0xf4, 0xf5, 0xff,
        ];
        let mut text = b"t".repeat(300);
        let mut check = |sequence: &[u8]| {
            for at in [13, 30, 31, 62, 300 - sequence.len()] {
                text[at..at + sequence.len()].copy_from_slice(sequence);
                agrees(&text);
                text[at..at + sequence.len()].fill(b't');
            }
        };
        for a in 0..=255u8 {
            for b in 0..=255u8 {
                check(&[a, b]);
            }
        }
        for a in 0xc0..=0xffu8 {
            for &b in &edges {
                for &c in &edges {
                    check(&[a, b, c]);
                    if a >= 0xf0 {
                        for &d in &edges {
                            check(&[a, b, c, d]);
                        }
                    }
                }
            }
        }
    }

    /// The first and last sequence of each row of the table of well-formed
    /// UTF-8, the sequences just outside each row (overlong forms,
    /// surrogates, above U+10FFFF), and every truncation of them.
    const EDGES: &[&[u8]] = &[
        b"\x00", b"\x7f", b"\x80", b"\xbf", b"\xc0\x80", b"\xc1\xbf",
        b"\xc2\x80", b"\xdf\xbf", b"\xe0\x9f\xbf", b"\xe0\xa0\x80", b"\xe0\xbf\xbf",
        b"\xe1\x80\x80", b"\xec\xbf\xbf", b"\xed\x80\x80", b"\xed\x9f\xbf",
        b"\xed\xa0\x80", b"\xed\xbf\xbf", b"\xee\x80\x80", b"\xef\xbf\xbf",
        b"\xf0\x8f\xbf\xbf", b"\xf0\x90\x80\x80", b"\xf0\xbf\xbf\xbf",
        b"\xf1\x80\x80\x80", b"\xf3\xbf\xbf\xbf", b"\xf4\x80\x80\x80",
        b"\xf4\x8f\xbf\xbf", b"\xf4\x90\x80\x80", b"\xf5\x80\x80\x80",
        b"\xff", b"\x80\x80\x80\x80", b"\xe4\xb8\xad\x80",
    ];

    /// Each edge sequence and each of its truncations at every position of
    /// text long enough to be cut into pieces, with ASCII or other
    /// characters around it: wherever the pieces are cut, a character
    /// across a cut, a cut inside a bad sequence and a sequence left
    /// unfinished at the end are judged as `from_utf8` judges them.
    #[test]
    fn agrees_with_core_on_edge_sequences_at_every_position() {
        for filler in ["a", "\u{e9}", "\u{4e2d}", "\u{1f980}x"] {
            let text = filler.repeat(400 / filler.len());
            for edge in EDGES {
                for cut in 1..=edge.len() {
                    let piece = &edge[..cut];
                    for at in 0..=text.len() {
                        let mut bytes = text.as_bytes()[..at].to_vec();
                        bytes.extend_from_slice(piece);
                        bytes.extend_from_slice(&text.as_bytes()[at..]);
                        agrees(&bytes);
                        agrees(&bytes[..at + cut]);
                    }
                }
            }
        }
    }

    /// A character split by ASCII at every position of long ASCII text:
    /// ASCII may be skipped only between characters, in every piece.
    #[test]
    fn agrees_with_core_on_characters_split_by_ascii() {
        let text = b"k".repeat(400);
        for gap in [1, 15, 16, 17, 32, 64] {
            for at in 0..=text.len() {
                let mut bytes = text[..at].to_vec();
                bytes.extend_from_slice(&[0xe4, 0xb8]);
                bytes.extend_from_slice(&b"y".repeat(gap));
                bytes.push(0xad);
                bytes.extend_from_slice(&text[at..]);
                agrees(&bytes);
            }
        }
    }

    /// Four-byte leads with continuation bytes at the edges of their
    /// ranges; corrupt and truncated characters amid long valid text.
    #[test]
    fn agrees_with_core_on_long_and_four_byte_text() {
        let edges = [0x00, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xff];
        for a in 0xf0..=0xffu8 {
            for &b in &edges {
                for &c in &edges {
                    for &d in &edges {
                        agrees(&[a, b, c, d]);
                        agrees(&[b'q', a, b, c, d, b'q']);
                    }
                }
            }
        }
        let text = "tarn vec ü data 中 bytes 🦀 ".repeat(40);
        let valid = text.as_bytes();
        agrees(valid);
        for at in 0..valid.len() {
            let mut bytes = valid.to_vec();
            // An ASCII byte in place of a continuation byte leaves the
            // character before it unfinished.
            for bad in [0x80, 0xc0, 0xff, b'a'] {
                bytes[at] = bad;
                agrees(&bytes);
            }
            // Cut anywhere, a character may be left unfinished.
            agrees(&valid[..at]);
            agrees(&valid[at..]);
        }
        // A character split by ASCII, around the block edges: the ASCII
        // between its pieces must not be skipped.
        for (pad, gap) in (0..80).flat_map(|pad| [16, 64, 80].map(|gap| (pad, gap))) {
            let mut split = b"x".repeat(pad);
            split.extend_from_slice(&[0xe4, 0xb8]);
            split.extend_from_slice(&b"y".repeat(gap));
            split.extend_from_slice(&[0xad]);
            split.extend_from_slice(&b"z".repeat(20));
            agrees(&split);
        }
        // A long non-ASCII stretch, then ASCII.
        let mut cjk = "中".repeat(30).into_bytes();
        cjk.extend_from_slice(b"ascii after");
        agrees(&cjk);
        let last = cjk.len() - 12;
        cjk[last] = 0x80;
        agrees(&cjk);
    }
}
