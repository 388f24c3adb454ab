//! Reading a boxed `VarULE` value from the bytes of a compact format.

use super::var::box_from_valid_bytes;
use super::VarULE;
use alloc::boxed::Box;
use alloc::vec::Vec;
use core::fmt;
use core::marker::PhantomData;
use serde::de::{self, Deserializer, Visitor};

/// Deserializes the encoded bytes of a `T` into a new box, validating them.
///
/// Unlike deserializing a `&T`, this also works when the format cannot lend
/// out its input (reading from a stream, for example): borrowed, transient
/// and owned bytes are all accepted, and owned ones are boxed without
/// another copy where possible. Invalid bytes are a deserialization error
/// carrying the validation message.
///
/// Meant for compact formats, where `T` is written as its bytes; generated
/// `Deserialize` implementations for `Box<FooULE>` call it there.
pub fn deserialize_box_from_bytes<'de, T, D>(deserializer: D) -> Result<Box<T>, D::Error>
where
    T: VarULE + ?Sized,
    D: Deserializer<'de>,
{
    deserializer.deserialize_bytes(BoxVisitor::<T>(PhantomData))
}

struct BoxVisitor<T: ?Sized>(PhantomData<fn() -> Box<T>>);

impl<T: VarULE + ?Sized> Visitor<'_> for BoxVisitor<T> {
    type Value = Box<T>;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "the bytes of a {}", core::any::type_name::<T>())
    }

    fn visit_bytes<E: de::Error>(self, bytes: &[u8]) -> Result<Box<T>, E> {
        T::parse_bytes(bytes).map(T::to_boxed).map_err(E::custom)
    }

    fn visit_byte_buf<E: de::Error>(self, bytes: Vec<u8>) -> Result<Box<T>, E> {
        T::validate_bytes(&bytes).map_err(E::custom)?;
        // SAFETY: T::validate_bytes has just accepted these bytes.
        Ok(unsafe { box_from_valid_bytes(bytes.into_boxed_slice()) })
    }
}
