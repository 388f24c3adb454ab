//! UTF-8 validation of long text under the sanitizer (scripts/test.sh runs
//! this crate with AddressSanitizer): input of 256 bytes or more is read 32
//! bytes at a time, or in pieces side by side, and neither may read outside
//! it. Every length of a long mixed text, whole and with a byte replaced
//! at its ends and inside, is judged as `from_utf8` judges it, alone and as the data of a
//! vector of strings, from a buffer that ends exactly where the text ends.

use tarnvec::ule::VarULE;
use tarnvec::{VarTarnSlice, VarTarnVec};

#[test]
fn long_text_is_judged_as_from_utf8_judges_it() {
    let text = "tarn ü 中 🦀 vec data ".repeat(20);
    for len in (250..=text.len()).filter(|&end| text.is_char_boundary(end)) {
        // A copy of exactly `len` bytes: a read past the end is outside
        // the allocation.
        let whole = text.as_bytes()[..len].to_vec();
        for at in [None, Some(0), Some(len / 4), Some(len / 2), Some(len - 1)] {
            let mut bytes = whole.clone();
            if let Some(at) = at {
                bytes[at] = 0x80;
            }
            let valid = std::str::from_utf8(&bytes).is_ok();
            assert_eq!(<str as VarULE>::validate_bytes(&bytes).is_ok(), valid, "{bytes:02x?}");
            // The same bytes as the one value of a vector, whose data ends
            // its bytes.
            let mut vector = VarTarnVec::<str>::from(&[&text[..len]][..]).as_bytes().to_vec();
            let data = vector.len() - len;
            vector[data..].copy_from_slice(&bytes);
            let vector = vector.into_boxed_slice();
            assert_eq!(VarTarnSlice::<str>::parse_bytes(&vector).is_ok(), valid);
        }
    }
}
