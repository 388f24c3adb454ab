//! Encoders that implement only `encode_var_ule_len` and
//! `encode_var_ule_write`, as generated ones do, are never asked for slices
//! by any path of the runtime that encodes values.

use tarnvec::ule::{
    encode_varule_to_box, try_encode_varule_to_box, EncodeAsVarULE, MultiFieldsULE, VarULE,
};
use tarnvec::vecs::{Index32, Index8};
use tarnvec::{VarTarnSlice, VarTarnVec};

/// Encodes a string as its upper-case form, without slices.
struct Shout(&'static str);

// SAFETY: writes exactly `len` bytes of ASCII-upper-cased UTF-8, which is
// valid UTF-8 of the same length.
unsafe impl EncodeAsVarULE<str> for Shout {
    fn encode_var_ule_as_slices<R>(&self, _cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        self.0.len()
    }
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        dst.copy_from_slice(self.0.to_ascii_uppercase().as_bytes());
    }
}

#[test]
fn runtime_encodes_without_asking_for_slices() {
    let one: Box<str> = encode_varule_to_box(&Shout("ab"));
    assert_eq!(&*one, "AB");
    assert_eq!(
        &*try_encode_varule_to_box::<_, str>(&Shout("c")).unwrap(),
        "C"
    );

    let values = [Shout("x"), Shout(""), Shout("yz")];
    let expected = ["X", "", "YZ"];
    let from = VarTarnVec::<str>::from(&values[..]);
    assert!(from.iter().eq(expected));
    let tried = VarTarnVec::<str, Index8>::try_from_elements(&values).unwrap();
    assert!(tried.iter().eq(expected));
    let as_vec = vec![Shout("q")];
    let boxed: Box<VarTarnSlice<str, Index32>> = encode_varule_to_box(&as_vec);
    assert_eq!(boxed.get(0), Some("Q"));
    // A sequence's own slices come from its length and writer.
    let bytes =
        EncodeAsVarULE::<VarTarnSlice<str>>::encode_var_ule_as_slices(&values[..], |s| s.concat());
    assert_eq!(bytes, from.as_bytes());

    let lengths = [1, 2];
    let mut out = vec![0; MultiFieldsULE::<2, Index8>::compute_encoded_len_for(lengths)];
    let mut writer =
        MultiFieldsULE::<2, Index8>::new_from_lengths_partially_initialized(lengths, &mut out);
    // SAFETY: both fields are written as str and read back as str.
    unsafe {
        writer.set_field_at::<str, Shout>(0, &Shout("m"));
        writer.set_field_at::<str, Shout>(1, &Shout("no"));
    }
    let multi = MultiFieldsULE::<2, Index8>::parse_bytes(&out).unwrap();
    // SAFETY: field indices are in range, and validated before the reads.
    unsafe {
        multi.validate_field::<str>(0).unwrap();
        multi.validate_field::<str>(1).unwrap();
        assert_eq!(multi.get_field::<str>(0), "M");
        assert_eq!(multi.get_field::<str>(1), "NO");
    }
    assert_eq!(multi.as_bytes(), &out[..]);
}
