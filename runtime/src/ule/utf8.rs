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
//! same automaton elsewhere.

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

/// [`is_utf8`] for longer input, such as the data of a vector of strings.
/// Between characters, ASCII is skipped 64 bytes at a time, then 16 at a
/// time inside a 64-byte stretch that is not all ASCII; the automaton reads
/// every other 16-byte block byte by byte.
fn is_long_utf8(bytes: &[u8]) -> bool {
    let mut stretches = bytes.chunks_exact(64);
    let mut state = ACCEPT;
    for stretch in &mut stretches {
        if state == ACCEPT && is_ascii_block(stretch) {
            continue;
        }
        state = run_blocks(state, stretch);
    }
    run_blocks(state, stretches.remainder()) == ACCEPT
}

/// The automaton's state after `bytes`, from `state`, skipping the 16-byte
/// blocks of ASCII that start between characters.
#[inline]
fn run_blocks(mut state: u64, bytes: &[u8]) -> u64 {
    let mut blocks = bytes.chunks_exact(16);
    for block in &mut blocks {
        if state == ACCEPT && is_ascii_block(block) {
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
    let bits = if n >= 16 {
        word(0) | word(8) | word(n - 16) | word(n - 8)
    } else if n >= 8 {
        word(0) | word(n - 8)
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

/// The automaton's state after `bytes`, from `state`.
#[inline]
fn run(state: u64, bytes: &[u8]) -> u64 {
    bytes.iter().fold(state, |state, &byte| {
        (ROWS[usize::from(byte)] >> state) & 63
    })
}

/// Whether the automaton, run over `bytes`, ends between characters.
#[inline]
fn automaton_accepts(bytes: &[u8]) -> bool {
    run(ACCEPT, bytes) == ACCEPT
}

#[cfg(test)]
mod tests {
    use super::is_utf8;
    use alloc::vec::Vec;

    fn agrees(bytes: &[u8]) {
        assert_eq!(
            is_utf8(bytes),
            core::str::from_utf8(bytes).is_ok(),
            "{bytes:02x?}"
        );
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
