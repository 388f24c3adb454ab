//! Serialization of TarnVec and TarnSlice in readable and compact formats.
#![cfg(feature = "serde")]

use serde::{Deserialize, Deserializer};
use serde_test::{
    assert_de_tokens, assert_de_tokens_error, assert_ser_tokens, assert_tokens, Configure, Token,
};
use tarnvec::ule::{RawBytesULE, UleError};
use tarnvec::{TarnSlice, TarnVec};

/// What a deserialized `TarnVec<u16>` held and whether it copied the input.
#[derive(Debug, PartialEq)]
struct Received {
    owned: bool,
    values: Vec<u16>,
}

impl<'de> Deserialize<'de> for Received {
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        let vec = TarnVec::<u16>::deserialize(deserializer)?;
        Ok(Received {
            owned: vec.is_owned(),
            values: vec.to_vec(),
        })
    }
}

const BYTES: &[u8] = &[1, 0, 0xF4, 0x01];

#[test]
fn readable_formats_see_values_and_compact_ones_bytes() {
    let vec = TarnVec::from_slice(&[1u16, 500]);
    assert_tokens(
        &vec.clone().readable(),
        &[
            Token::Seq { len: Some(2) },
            Token::U16(1),
            Token::U16(500),
            Token::SeqEnd,
        ],
    );
    assert_ser_tokens(&vec.clone().compact(), &[Token::Bytes(BYTES)]);
    assert_ser_tokens(&vec.as_slice().compact(), &[Token::Bytes(BYTES)]);
    let chars = TarnVec::from_slice(&['x']);
    assert_tokens(
        &chars.readable(),
        &[Token::Seq { len: Some(1) }, Token::Char('x'), Token::SeqEnd],
    );
}

#[test]
fn compact_input_is_borrowed_when_lent_and_copied_otherwise() {
    let values = vec![1, 500];
    let cases = [
        (Token::BorrowedBytes(BYTES), false),
        (Token::Bytes(BYTES), true),
        (Token::ByteBuf(BYTES), true),
    ];
    for (token, owned) in cases {
        let expected = Received {
            owned,
            values: values.clone(),
        };
        assert_de_tokens(&expected.compact(), &[token]);
    }
    let slice = TarnSlice::<u16>::parse_bytes(BYTES).unwrap();
    assert_de_tokens(&slice.compact(), &[Token::BorrowedBytes(BYTES)]);
}

#[test]
fn invalid_or_unborrowable_input_is_an_error() {
    let bad_length = UleError::length::<RawBytesULE<2>>(3).to_string();
    assert_de_tokens_error::<serde_test::Compact<TarnVec<u16>>>(
        &[Token::BorrowedBytes(&[1, 0, 2])],
        &bad_length,
    );
    assert_de_tokens_error::<serde_test::Compact<TarnVec<u16>>>(
        &[Token::Bytes(&[1, 0, 2])],
        &bad_length,
    );
    assert_de_tokens_error::<serde_test::Compact<TarnVec<char>>>(
        &[Token::BorrowedBytes(&[0, 0xD8, 0])],
        &UleError::parse::<tarnvec::ule::CharULE>().to_string(),
    );
    assert_de_tokens_error::<serde_test::Readable<&TarnSlice<u16>>>(
        &[Token::BorrowedBytes(BYTES)],
        "&TarnSlice can only be deserialized from a compact format; use TarnVec",
    );
}
