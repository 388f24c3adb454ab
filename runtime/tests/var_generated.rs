//! The runtime items used the way the macros' expansions use them: the
//! `VarULE` impl of a struct rebuilt from its tail's pointer metadata, a
//! multi-field tail with its validator, getters, encoder and borrowing
//! conversion. The impls below follow the generated code shape for shape,
//! lints included.
#![allow(clippy::needless_lifetimes, clippy::needless_borrow)]
// The generated shapes must not warn: `let mut multi` needs its `mut` and
// every `unsafe` block holds an unsafe call.
#![deny(unused_mut, unused_unsafe)]

mod support;

use std::borrow::Cow;
use std::mem::size_of_val;
use support::panic_message;
use tarnvec::ule::{AsULE, EncodeAsVarULE, MultiFieldsULE, RawBytesULE, VarULE};
use tarnvec::vecs::Index16;
use tarnvec::{TarnSlice, TarnVec, VarTarnSlice, VarTarnVec};

/// The `VarULE` impl that `derive(VarULE)` emits for a struct with one sized
/// field and an unsized tail, optionally with a caller-supplied tail
/// validator.
macro_rules! derived_varule {
    ($name:ident, $size:ident, $sized_ty:ty, $last_ty:ty $(, |$tail:ident| $validator:block)?) => {
        const $size: usize = 0 + ::core::mem::size_of::<$sized_ty>();
        unsafe impl tarnvec::ule::VarULE for $name {
            #[inline]
            fn validate_bytes(bytes_one: &[u8]) -> Result<(), tarnvec::ule::UleError> {
                debug_assert_eq!(OFFSET_0, $size);
                let Some(last_field_bytes) = bytes_one.get(OFFSET_0..) else {
                    return Err(tarnvec::ule::UleError::parse::<Self>());
                };
                const ZERO: usize = 0;
                const SIZE_0: usize = ::core::mem::size_of::<$sized_ty>();
                const OFFSET_0: usize = ZERO + SIZE_0;
                if let Some(bytes) = bytes_one.get(ZERO..ZERO + SIZE_0) {
                    <$sized_ty as tarnvec::ule::ULE>::validate_bytes(bytes)?;
                } else {
                    return Err(tarnvec::ule::UleError::parse::<Self>());
                }
                derived_varule!(@tail last_field_bytes, $last_ty $(, |$tail| $validator)?);
                Ok(())
            }
            #[inline]
            #[allow(clippy::transmute_undefined_repr)]
            unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
                #[repr(C)]
                struct FatPtr {
                    ptr: usize,
                    metadata: usize,
                }
                const {
                    assert!(::core::mem::size_of::<FatPtr>() == ::core::mem::size_of::<&$last_ty>());
                    assert!(::core::mem::align_of::<FatPtr>() == ::core::mem::align_of::<&$last_ty>());
                }
                let unsized_bytes = bytes.get_unchecked($size..);
                let unsized_ref = <$last_ty as tarnvec::ule::VarULE>::from_bytes_unchecked(unsized_bytes);
                let FatPtr { metadata, .. } = ::core::mem::transmute::<&$last_ty, FatPtr>(unsized_ref);
                let entire_struct_as_slice: *const [u8] =
                    ::core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);
                &*(entire_struct_as_slice as *const Self)
            }
        }
    };
    (@tail $bytes:ident, $last_ty:ty) => {
        <$last_ty as tarnvec::ule::VarULE>::validate_bytes($bytes)?;
    };
    (@tail $bytes:ident, $last_ty:ty, |$tail:ident| $validator:block) => {
        let $tail = $bytes;
        $validator
    };
}

#[repr(C, packed)]
struct StrTail {
    tag: u8,
    text: str,
}
derived_varule!(StrTail, STR_TAIL_SIZE, u8, str);

#[repr(C, packed)]
struct WideTail {
    tag: RawBytesULE<4>,
    values: [RawBytesULE<2>],
}
derived_varule!(WideTail, WIDE_TAIL_SIZE, RawBytesULE<4>, [RawBytesULE<2>]);

#[repr(C, packed)]
struct SliceTail {
    tag: u8,
    values: TarnSlice<u32>,
}
derived_varule!(SliceTail, SLICE_TAIL_SIZE, u8, TarnSlice<u32>);

#[repr(C, packed)]
struct ListTail {
    tag: u8,
    names: VarTarnSlice<str>,
}
derived_varule!(ListTail, LIST_TAIL_SIZE, u8, VarTarnSlice<str>);

/// Builds `prefix ++ tail`, parses it as `S` and checks that the result
/// covers exactly the input.
fn parse_whole<S: VarULE + ?Sized>(prefix: &[u8], tail: &[u8]) -> Box<S> {
    let bytes = [prefix, tail].concat();
    let parsed = S::parse_bytes(&bytes).expect("valid bytes");
    assert_eq!(size_of_val(parsed), bytes.len());
    assert_eq!(parsed.as_bytes(), &bytes[..]);
    let boxed = parsed.to_boxed();
    assert_eq!(size_of_val(&*boxed), bytes.len());
    assert_eq!(boxed.as_bytes(), &bytes[..]);
    boxed
}

#[test]
fn derived_structs_cover_exactly_their_bytes() {
    let s = parse_whole::<StrTail>(&[7], "héllo".as_bytes());
    assert_eq!((s.tag, &s.text), (7, "héllo"));

    // A slice tail's metadata is an element count, not a byte count.
    let w = parse_whole::<WideTail>(&9u32.to_le_bytes(), &[1, 0, 2, 0, 3, 0]);
    assert_eq!(u32::from_unaligned(w.tag), 9);
    let values: Vec<u16> = w.values.iter().map(|v| u16::from_unaligned(*v)).collect();
    assert_eq!(values, [1, 2, 3]);

    let t = parse_whole::<SliceTail>(&[1], TarnVec::<u32>::from_slice(&[5, 6]).as_bytes());
    assert_eq!(t.values.to_vec(), [5, 6]);

    let names = VarTarnVec::<str>::from(&["a", "", "bcd"][..]);
    let l = parse_whole::<ListTail>(&[2], names.as_bytes());
    assert_eq!(l.names.iter().collect::<Vec<_>>(), ["a", "", "bcd"]);

    // Empty tails are fine; a missing prefix or a bad tail is not.
    assert_eq!(parse_whole::<WideTail>(&[0; 4], &[]).values.len(), 0);
    assert!(StrTail::parse_bytes(&[]).is_err());
    assert!(WideTail::parse_bytes(&[0, 0, 0]).is_err());
    assert!(WideTail::parse_bytes(&[0, 0, 0, 0, 1]).is_err());
    assert!(StrTail::parse_bytes(&[0, 0xC3]).is_err());
    assert!(ListTail::parse_bytes(&[0, 1, 0]).is_err());
}

// ---- a make_varule companion with two unsized fields ----

#[derive(Debug, PartialEq)]
struct Record<'a> {
    id: u32,
    name: Cow<'a, str>,
    tags: VarTarnVec<'a, str>,
}

#[repr(C, packed)]
struct RecordULE {
    id: <u32 as AsULE>::ULE,
    unsized_fields: MultiFieldsULE<2usize, Index16>,
}

derived_varule!(
    RecordULE,
    RECORD_ULE_SIZE,
    <u32 as AsULE>::ULE,
    MultiFieldsULE<2usize, Index16>,
    |last_field_bytes| {
        let multi = tarnvec::ule::MultiFieldsULE::<2usize, tarnvec::vecs::Index16>::parse_bytes(
            last_field_bytes,
        )?;
        unsafe {
            multi.validate_field::<str>(0usize)?;
            multi.validate_field::<tarnvec::VarTarnSlice<str>>(1usize)?;
        }
    }
);

impl RecordULE {
    pub fn name<'a>(&'a self) -> &'a str {
        unsafe { self.unsized_fields.get_field::<str>(0usize) }
    }
    pub fn tags<'a>(&'a self) -> &'a tarnvec::VarTarnSlice<str> {
        unsafe {
            self.unsized_fields
                .get_field::<tarnvec::VarTarnSlice<str>>(1usize)
        }
    }
}

unsafe impl<'a> EncodeAsVarULE<RecordULE> for Record<'a> {
    fn encode_var_ule_as_slices<R>(&self, _cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        ::core::mem::size_of::<<u32 as tarnvec::ule::AsULE>::ULE>()
            + tarnvec::ule::MultiFieldsULE::<2usize, tarnvec::vecs::Index16>::compute_encoded_len_for([
                <str as tarnvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name),
                <tarnvec::VarTarnSlice<str> as tarnvec::ule::EncodeAsVarULE<tarnvec::VarTarnSlice<str>>>::encode_var_ule_len(&*self.tags),
            ])
    }
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        debug_assert_eq!(self.encode_var_ule_len(), dst.len());
        const ZERO: usize = 0;
        const SIZE_0: usize = ::core::mem::size_of::<<u32 as tarnvec::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        {
            let out = &mut dst[ZERO..ZERO + SIZE_0];
            let unaligned = tarnvec::ule::AsULE::to_unaligned(self.id);
            let unaligned_slice = &[unaligned];
            let src = <<u32 as tarnvec::ule::AsULE>::ULE as tarnvec::ule::ULE>::slice_as_bytes(
                unaligned_slice,
            );
            out.copy_from_slice(src);
        }
        let out = &mut dst[OFFSET_0..];
        let lengths = [
            <str as tarnvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name),
            <tarnvec::VarTarnSlice<str> as tarnvec::ule::EncodeAsVarULE<
                tarnvec::VarTarnSlice<str>,
            >>::encode_var_ule_len(&*self.tags),
        ];
        let mut multi =
            tarnvec::ule::MultiFieldsULE::<2usize, tarnvec::vecs::Index16>::new_from_lengths_partially_initialized(lengths, out);
        unsafe {
            multi.set_field_at::<str, str>(0usize, &*self.name);
            multi.set_field_at::<tarnvec::VarTarnSlice<str>, tarnvec::VarTarnSlice<str>>(
                1usize,
                &*self.tags,
            );
        }
    }
}

impl<'a> tarnvec::__tarnvec_internal_reexport::TarnFrom<'a, RecordULE> for Record<'a> {
    fn tarn_from(other: &'a RecordULE) -> Self {
        Self {
            id: <u32 as tarnvec::ule::AsULE>::from_unaligned(other.id),
            name:
                <Cow<'a, str> as tarnvec::__tarnvec_internal_reexport::TarnFrom<'a, str>>::tarn_from(
                    &other.name(),
                ),
            tags: <VarTarnVec<'a, str> as tarnvec::__tarnvec_internal_reexport::TarnFrom<
                'a,
                tarnvec::VarTarnSlice<str>,
            >>::tarn_from(&other.tags()),
        }
    }
}

impl tarnvec::__tarnvec_internal_reexport::borrow::ToOwned for RecordULE {
    type Owned = tarnvec::__tarnvec_internal_reexport::boxed::Box<Self>;
    fn to_owned(&self) -> Self::Owned {
        tarnvec::ule::encode_varule_to_box(self)
    }
}

fn sample() -> Record<'static> {
    Record {
        id: 0xDEAD_BEEF,
        name: Cow::Borrowed("zoë"),
        tags: VarTarnVec::from(&["x", "", "yz"][..]),
    }
}

#[test]
fn multi_field_companion_round_trips() {
    let record = sample();
    let boxed: Box<RecordULE> = tarnvec::ule::encode_varule_to_box(&record);
    assert_eq!(size_of_val(&*boxed), record.encode_var_ule_len());
    let reparsed = RecordULE::parse_bytes(boxed.as_bytes()).unwrap();
    assert_eq!(size_of_val(reparsed), boxed.as_bytes().len());
    let back =
        <Record as tarnvec::__tarnvec_internal_reexport::TarnFrom<RecordULE>>::tarn_from(reparsed);
    assert_eq!(back, record);
    // The borrowed fields point into the companion's bytes.
    let bytes = boxed.as_bytes().as_ptr_range();
    assert!(bytes.contains(&back.name.as_ptr()));

    use std::borrow::ToOwned;
    assert_eq!(reparsed.to_owned().as_bytes(), boxed.as_bytes());
}

#[test]
fn multi_field_companion_rejects_damaged_bytes() {
    let good = tarnvec::ule::encode_varule_to_box::<_, RecordULE>(&sample())
        .as_bytes()
        .to_vec();
    // Layout: id (4) | field count (2) | two starts (2 each) | name | tags.
    let name_start = 4 + 6;
    let mut cases: Vec<(&str, Vec<u8>)> = vec![
        ("no tail", good[..4].to_vec()),
        ("truncated table", good[..7].to_vec()),
        ("invalid UTF-8 in name", {
            let mut b = good.clone();
            b[name_start] = 0xFF;
            b
        }),
        ("three fields declared", {
            let mut b = good.clone();
            b[4] = 3;
            b
        }),
        ("start splits the ë", {
            let mut b = good.clone();
            b[8] = 3; // the tags field would start inside "zoë"
            b
        }),
        ("tags damaged", {
            let mut b = good.clone();
            let tags_start = name_start + "zoë".len();
            b[tags_start] = 9; // more tags than bytes
            b
        }),
    ];
    cases.push(("trailing byte in tags", [&good[..], &[0x80]].concat()));
    for (what, bytes) in cases {
        assert!(
            RecordULE::parse_bytes(&bytes).is_err(),
            "{what} was accepted"
        );
    }
    assert!(RecordULE::parse_bytes(&good).is_ok());
}

#[test]
fn unsized_field_conversions() {
    use tarnvec::__tarnvec_internal_reexport::TarnFrom;
    let text: &str = "abc";
    let bytes: &[u8] = &[1, 2];
    assert!(matches!(
        <Cow<str> as TarnFrom<str>>::tarn_from(text),
        Cow::Borrowed("abc")
    ));
    assert!(matches!(
        <Cow<[u8]> as TarnFrom<[u8]>>::tarn_from(bytes),
        Cow::Borrowed([1, 2])
    ));
    assert_eq!(<&str as TarnFrom<str>>::tarn_from(text), "abc");
    assert_eq!(<&[u8] as TarnFrom<[u8]>>::tarn_from(bytes), bytes);
    let cow = <tarnvec::VarTarnCow<str> as TarnFrom<str>>::tarn_from(text);
    assert!(!cow.is_owned());
    assert_eq!(&*cow, "abc");

    let numbers = TarnVec::<u16>::from_slice(&[4, 5]);
    let borrowed = <TarnVec<u16> as TarnFrom<TarnSlice<u16>>>::tarn_from(&numbers);
    assert!(!borrowed.is_owned());
    assert_eq!(borrowed.to_vec(), [4, 5]);
    let encoded = tarnvec::ule::encode_varule_to_box::<_, TarnSlice<u16>>(&numbers);
    assert_eq!(encoded.as_bytes(), numbers.as_bytes());

    let list = VarTarnVec::<str>::from(&vec!["p".to_string(), "q".to_string()]);
    let again = <VarTarnVec<str> as TarnFrom<VarTarnSlice<str>>>::tarn_from(&list);
    assert!(!again.is_owned());
    assert_eq!(again, list);
}

#[test]
fn records_too_large_for_their_index_format_are_errors() {
    use tarnvec::ule::{is_unencodable, try_encode_varule_to_box, UleError};
    // The tags start at offset 70 000, past Index16's 65 535.
    let long = Record {
        name: Cow::Owned("x".repeat(70_000)),
        ..sample()
    };
    assert!(is_unencodable(long.encode_var_ule_len()));
    let Err(error) = try_encode_varule_to_box::<_, RecordULE>(&long) else {
        panic!("a too large record encoded");
    };
    assert!(
        matches!(error, UleError::TooLarge { ty, max: Some(65_535) } if ty.ends_with("RecordULE")),
        "{error:?}"
    );
    let message = panic_message(|| drop(tarnvec::ule::encode_varule_to_box::<_, RecordULE>(&long)))
        .expect("encoding a too large record panics");
    assert!(
        message.contains("65535") && message.contains("RecordULE"),
        "{message}"
    );

    // Inside a vector the record's own limit is reported.
    let records = [sample(), long];
    let Err(error) = VarTarnVec::<RecordULE>::try_from_elements(&records) else {
        panic!("a vector with a too large record encoded");
    };
    assert_eq!(error.max, 65_535);
    let message = panic_message(|| drop(VarTarnVec::<RecordULE>::from(&records[..]))).unwrap();
    assert!(message.contains("65535"), "{message}");
    assert!(is_unencodable(
        EncodeAsVarULE::<VarTarnSlice<RecordULE>>::encode_var_ule_len(&records[..])
    ));
    assert!(try_encode_varule_to_box::<[Record], VarTarnSlice<RecordULE>>(&records).is_err());

    // Just inside the limit everything encodes.
    let fits = Record {
        name: Cow::Owned("x".repeat(65_535)),
        ..sample()
    };
    let boxed = try_encode_varule_to_box::<_, RecordULE>(&fits).unwrap();
    assert_eq!(boxed.name().len(), 65_535);
    assert_eq!(boxed.tags().get(2), Some("yz"));
}
