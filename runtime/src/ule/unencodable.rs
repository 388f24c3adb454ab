//! The encoded length that stands for "this value cannot be encoded".
//!
//! `EncodeAsVarULE::encode_var_ule_len` has no error channel, and the
//! encoders that `#[make_varule]` generates call
//! `MultiFieldsULE::compute_encoded_len_for` inside it. A value whose counts
//! or offsets do not fit its index format therefore reports a length that no
//! encoding can have: no allocation, and so no slice that
//! `encode_var_ule_write` could be given, is longer than `isize::MAX` bytes.
//! [`try_encode_varule_to_box`](super::try_encode_varule_to_box) turns such a
//! length into an error and
//! [`encode_varule_to_box`](super::encode_varule_to_box) into a panic, both
//! before anything is allocated.
//!
//! The marked length is `isize::MAX + 1` with the index width that did not
//! suffice (1, 2 or 4 bytes) in the four bits below the top bit and a fixed
//! signature in the bits below those, so that the error can name the limit.
//! Generated encoders add the sizes of a struct's sized fields to the length
//! of its tail; those sums stay below the signature (2^48 bytes, 2^24 on
//! 32-bit targets), so a nested value that cannot be encoded keeps its mark
//! (and its width) through every enclosing struct, and the additions cannot
//! overflow: a struct's sized fields are smaller than `isize::MAX` bytes.
//!
//! Any other length above `isize::MAX` (an encoder outside this crate may
//! report one) carries no limit: the error then says that the encoding would
//! be longer than `isize::MAX` bytes. The signature keeps such a length from
//! being read as a mark with a made-up width.

use crate::vecs::{FixedIndexFormat, Index16, Index32, Index8, VarTarnVecFormat};

/// The longest encoding that can exist. An encoded length above it means
/// that the value cannot be encoded (see [`is_unencodable`]).
pub const MAX_ENCODED_LEN: usize = isize::MAX as usize;

const MARK: usize = MAX_ENCODED_LEN + 1;
const WIDTH_SHIFT: u32 = usize::BITS - 5;
const WIDTH_BITS: usize = 0b1111;
const SIGNATURE_SHIFT: u32 = usize::BITS / 4 * 3;
const SIGNATURE_BITS: usize = (1 << (WIDTH_SHIFT - SIGNATURE_SHIFT)) - 1;
// Neither all zeros nor all ones, the two most likely foreign lengths.
const SIGNATURE: usize = 0b101_1010_0101 & SIGNATURE_BITS;

/// Whether `len`, returned by an `encode_var_ule_len`, says that the value
/// cannot be encoded rather than giving a length.
#[inline]
pub const fn is_unencodable(len: usize) -> bool {
    len > MAX_ENCODED_LEN
}

/// The length that marks a value as too large for index format `F`.
#[inline]
pub(crate) const fn unencodable_len<F: FixedIndexFormat>() -> usize {
    MARK | (F::INDEX_WIDTH << WIDTH_SHIFT) | (SIGNATURE << SIGNATURE_SHIFT)
}

/// The largest count or offset of the index format that a marked length
/// names, or `None` when `len` is no mark (for example a length above
/// `isize::MAX` from an encoder outside this crate): its limit is then
/// `isize::MAX` bytes.
pub(crate) fn exceeded_max(len: usize) -> Option<usize> {
    if !is_unencodable(len) || (len >> SIGNATURE_SHIFT) & SIGNATURE_BITS != SIGNATURE {
        return None;
    }
    let width = (len >> WIDTH_SHIFT) & WIDTH_BITS;
    [
        (Index8::INDEX_WIDTH, Index8::MAX_VALUE),
        (Index16::INDEX_WIDTH, Index16::MAX_VALUE),
        (Index32::INDEX_WIDTH, Index32::MAX_VALUE),
    ]
    .into_iter()
    .find_map(|(w, max)| (w == width).then_some(max))
}

/// The marked length for a format whose largest index is `max`: the mark
/// of the narrowest format that stores `max`, or a length without a mark
/// when `max` is `MAX_ENCODED_LEN`, the limit of the encoding's own length.
pub(crate) fn unencodable_len_for_max(max: usize) -> usize {
    if max == MAX_ENCODED_LEN {
        MARK
    } else if max <= Index8::MAX_VALUE {
        unencodable_len::<Index8>()
    } else if max <= Index16::MAX_VALUE {
        unencodable_len::<Index16>()
    } else {
        unencodable_len::<Index32>()
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn marks_survive_sized_prefixes_and_name_their_format() {
        for (len, max) in [
            (unencodable_len::<Index8>(), 255),
            (unencodable_len::<Index16>(), 65_535),
            (unencodable_len::<Index32>(), Index32::MAX_VALUE),
        ] {
            assert!(is_unencodable(len));
            assert_eq!(exceeded_max(len), Some(max));
            assert_eq!(unencodable_len_for_max(max), len);
            // A few levels of sized fields in front.
            let nested = len + 3 * 1024 * 1024;
            assert_eq!(exceeded_max(nested), Some(max));
        }
        assert!(!is_unencodable(MAX_ENCODED_LEN));
        assert_eq!(exceeded_max(MAX_ENCODED_LEN), None);
        assert_eq!(unencodable_len_for_max(MAX_ENCODED_LEN), MARK);
    }

    #[test]
    fn foreign_lengths_above_the_limit_name_no_format() {
        // The top bit and a width of 1 without the signature, a length far
        // above isize::MAX that once read as "at most 255".
        let one_byte_width = MARK | (1 << WIDTH_SHIFT);
        for len in [
            MARK,
            MARK + 1,
            one_byte_width,
            one_byte_width + 5,
            usize::MAX,
            usize::MAX / 4 * 3,
        ] {
            assert!(is_unencodable(len));
            assert_eq!(exceeded_max(len), None, "{len:#x}");
        }
    }
}
