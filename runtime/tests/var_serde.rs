//! Serialization of the variable-length containers in readable and compact
//! formats.
#![cfg(feature = "serde")]

use serde::{Deserialize, Deserializer};
use serde_test::{
    assert_de_tokens, assert_de_tokens_error, assert_ser_tokens, assert_tokens, Compact, Configure,
    Readable, Token,
};
use tarnvec::ule::VarULE;
use tarnvec::vecs::Index8;
use tarnvec::{VarTarnCow, VarTarnSlice, VarTarnVec};

/// What a deserialized `VarTarnVec<str>` held and whether it copied the
/// input.
#[derive(Debug, PartialEq)]
struct Received {
    owned: bool,
    values: Vec<String>,
}

impl<'de> Deserialize<'de> for Received {
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        let vec = VarTarnVec::<str>::deserialize(deserializer)?;
        Ok(Received {
            owned: vec.is_owned(),
            values: vec.iter().map(String::from).collect(),
        })
    }
}

// The default format: one-byte indices (width, count, starts), then data.
const BYTES: &[u8] = &[1, 2, 0, 1, b'a', b'b', b'c'];
const NOT_UTF8: &[u8] = &[1, 1, 0, 0xFF];
const NOT_UTF8_ERROR: &str =
    "invalid VarTarnVec of str (IndexAuto with 1-byte indices): the data is not valid UTF-8";

fn received(owned: bool) -> Received {
    Received {
        owned,
        values: vec!["a".into(), "bc".into()],
    }
}

#[test]
fn readable_formats_see_values_and_compact_ones_bytes() {
    let vec = VarTarnVec::<str>::from(&["a", "bc"][..]);
    assert_eq!(vec.as_bytes(), BYTES);
    let readable = [
        Token::Seq { len: Some(2) },
        Token::Str("a"),
        Token::Str("bc"),
        Token::SeqEnd,
    ];
    assert_tokens(&vec.clone().readable(), &readable);
    assert_de_tokens(&received(true).readable(), &readable);
    assert_ser_tokens(&vec.clone().compact(), &[Token::Bytes(BYTES)]);
    assert_ser_tokens(&vec.as_slice().compact(), &[Token::Bytes(BYTES)]);

    // Compact input is borrowed when the format lends it, copied otherwise.
    assert_de_tokens(&received(false).compact(), &[Token::BorrowedBytes(BYTES)]);
    assert_de_tokens(&received(true).compact(), &[Token::Bytes(BYTES)]);
    assert_de_tokens(&vec.as_slice().compact(), &[Token::BorrowedBytes(BYTES)]);
}

#[test]
fn invalid_input_is_an_error() {
    assert_de_tokens_error::<Compact<VarTarnVec<str>>>(
        &[Token::BorrowedBytes(NOT_UTF8)],
        NOT_UTF8_ERROR,
    );
    assert_de_tokens_error::<Compact<VarTarnVec<str>>>(
        &[Token::Bytes(&[1])],
        "invalid VarTarnVec of str (IndexAuto): an index width without a count",
    );
    assert_de_tokens_error::<Readable<&VarTarnSlice<str>>>(
        &[Token::BorrowedBytes(BYTES)],
        "&VarTarnSlice can only be deserialized from a compact format; use VarTarnVec",
    );
    // 256 values do not fit one-byte indices.
    let mut tokens = vec![Token::Seq { len: Some(256) }];
    tokens.extend(std::iter::repeat(Token::Str("")).take(256));
    tokens.push(Token::SeqEnd);
    assert_de_tokens_error::<Readable<VarTarnVec<str, Index8>>>(
        &tokens,
        "cannot store 256 elements in a VarTarnVec<str, Index8>: its format holds at most 255 \
         elements; use `VarTarnVec<str, Index32>` or the default `VarTarnVec<str>`, which hold \
         up to 4294967295 elements and a data offset up to as many bytes",
    );
}

#[test]
fn var_cow_serializes_as_its_value() {
    let cow = VarTarnCow::<str>::new_borrowed("text");
    assert_tokens(&cow, &[Token::Str("text")]);
    assert_de_tokens(&cow, &[Token::String("text")]);
    let bytes = VarTarnCow::<[u8]>::new_borrowed(&[1, 2]);
    assert_tokens(
        &bytes,
        &[
            Token::Seq { len: Some(2) },
            Token::U8(1),
            Token::U8(2),
            Token::SeqEnd,
        ],
    );
}

/// A boxed sequence read through `deserialize_box_from_bytes`.
#[derive(Debug, PartialEq)]
struct Boxed(Box<VarTarnSlice<str>>);

impl<'de> Deserialize<'de> for Boxed {
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        tarnvec::ule::deserialize_box_from_bytes(deserializer).map(Boxed)
    }
}

#[test]
fn boxes_read_borrowed_transient_and_owned_bytes() {
    let expected = Boxed(
        VarTarnVec::<str>::from(&["a", "bc"][..])
            .as_slice()
            .to_boxed(),
    );
    for token in [
        Token::BorrowedBytes(BYTES),
        Token::Bytes(BYTES),
        Token::ByteBuf(BYTES),
    ] {
        assert_de_tokens(&expected, &[token]);
    }
    for token in [Token::Bytes(NOT_UTF8), Token::ByteBuf(NOT_UTF8)] {
        assert_de_tokens_error::<Boxed>(&[token], NOT_UTF8_ERROR);
    }
    assert_de_tokens_error::<Boxed>(
        &[Token::Str("ab")],
        &format!(
            "invalid type: string \"ab\", expected the bytes of a {}",
            std::any::type_name::<VarTarnSlice<str>>()
        ),
    );
}
