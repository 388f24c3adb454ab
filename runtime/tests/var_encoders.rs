//! Encoders that implement only `encode_var_ule_len` and
//! `encode_var_ule_write`, as generated ones do, are never asked for slices
//! by any path of the runtime that encodes values.

mod support;

use support::panic_message;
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

/// A string encoder that counts the calls for its length and answers
/// `lengths[calls % lengths.len()]`, filling whatever it is given with
/// `a`s: what a generated encoder looks like from outside when a field's
/// `Deref` answers differently on each call.
struct Fickle {
    lengths: &'static [usize],
    calls: std::cell::Cell<usize>,
}

impl Fickle {
    fn new(lengths: &'static [usize]) -> Self {
        Fickle {
            lengths,
            calls: std::cell::Cell::new(0),
        }
    }
}

// SAFETY: fills every byte of `dst` with ASCII, which is valid UTF-8. (Its
// length changes between calls, which the runtime must survive.)
unsafe impl EncodeAsVarULE<str> for Fickle {
    fn encode_var_ule_as_slices<R>(&self, _cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        let calls = self.calls.get();
        self.calls.set(calls + 1);
        self.lengths[calls % self.lengths.len()]
    }
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        dst.fill(b'a');
    }
}

#[test]
fn vectors_ask_each_value_for_its_length_once() {
    let values = [Fickle::new(&[1]), Fickle::new(&[2]), Fickle::new(&[0])];
    let v = VarTarnVec::<str>::try_from_elements(&values).unwrap();
    assert!(v.iter().eq(["a", "aa", ""]));
    assert!(values.iter().all(|value| value.calls.get() == 1));
}

#[test]
fn answers_that_change_between_calls_panic_before_data_is_written() {
    // The length that sized the buffer, then the one for the header: the
    // header must not be written from one and the data from the other.
    for lengths in [&[1, 2][..], &[2, 1], &[1, 0], &[0, 300]] {
        let values = [Fickle::new(lengths), Fickle::new(&[1])];
        let message = panic_message(|| {
            drop(encode_varule_to_box::<[Fickle], VarTarnSlice<str, Index8>>(
                &values[..],
            ));
        })
        .unwrap_or_else(|| panic!("{lengths:?} encoded"));
        assert!(
            message.contains("encoded lengths changed"),
            "{lengths:?}: {message}"
        );
    }
}

/// Claims one byte and writes one that is not UTF-8.
struct Broken;

// SAFETY: not safe at all: the invalid byte checks that the runtime never
// hands out what an encoder wrote without validating it.
unsafe impl EncodeAsVarULE<str> for Broken {
    fn encode_var_ule_as_slices<R>(&self, _cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        1
    }
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        dst[0] = 0xff;
    }
}

#[test]
fn invalid_encodings_are_caught_in_every_build() {
    assert!(matches!(
        try_encode_varule_to_box::<Broken, str>(&Broken),
        Err(tarnvec::ule::UleError::ParseError { .. })
    ));
    let as_vec = [Broken];
    assert!(try_encode_varule_to_box::<[Broken], VarTarnSlice<str>>(&as_vec).is_err());
    let panics: [(&str, &dyn Fn()); 3] = [
        ("encode_varule_to_box", &|| {
            drop(encode_varule_to_box::<Broken, str>(&Broken))
        }),
        ("VarTarnVec::from", &|| {
            drop(VarTarnVec::<str>::from(&as_vec[..]))
        }),
        ("try_from_elements", &|| {
            drop(VarTarnVec::<str>::try_from_elements(&as_vec))
        }),
    ];
    for (name, encode) in panics {
        let message = panic_message(encode).unwrap_or_else(|| panic!("{name} accepted it"));
        assert!(
            message.contains("wrote an invalid encoding"),
            "{name}: {message}"
        );
    }
}

/// Only the runtime's encoders of values that are byte forms already skip
/// the validation of what they wrote; a user's encoder, and a sequence of
/// them, are validated (the test above shows what that catches).
#[test]
fn only_copies_of_valid_values_skip_validation() {
    use tarnvec::{TarnSlice, TarnVec};
    fn copies<S: EncodeAsVarULE<T> + ?Sized, T: VarULE + ?Sized>() -> bool {
        S::COPIES_VALID_BYTES
    }
    let cases: [(&str, bool, bool); 12] = [
        ("str as str", copies::<str, str>(), true),
        ("&str as str", copies::<&str, str>(), true),
        ("Box<str> as str", copies::<Box<str>, str>(), true),
        ("String as str", copies::<String, str>(), true),
        ("Vec<u8> as [u8]", copies::<Vec<u8>, [u8]>(), true),
        (
            "TarnVec<u16>",
            copies::<TarnVec<'static, u16>, TarnSlice<u16>>(),
            true,
        ),
        (
            "VarTarnVec<str>",
            copies::<VarTarnVec<'static, str>, VarTarnSlice<str>>(),
            true,
        ),
        (
            "[&str] as VarTarnSlice<str>",
            copies::<[&str], VarTarnSlice<str>>(),
            true,
        ),
        (
            "Vec<String> as VarTarnSlice<str, Index8>",
            copies::<Vec<String>, VarTarnSlice<str, Index8>>(),
            true,
        ),
        ("user encoder", copies::<Shout, str>(), false),
        (
            "[user encoder]",
            copies::<[Shout], VarTarnSlice<str>>(),
            false,
        ),
        (
            "Vec<broken encoder>",
            copies::<Vec<Broken>, VarTarnSlice<str>>(),
            false,
        ),
    ];
    for (name, got, expected) in cases {
        assert_eq!(got, expected, "{name}");
    }
}
