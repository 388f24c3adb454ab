use super::{EncodeAsVarULE, UleError, VarULE};
use crate::var_vec::layout::{self, Header};
use crate::vecs::VarTarnVecFormat;
use core::marker::PhantomData;

/// `LEN` variable-length fields stored one after another in one buffer, the
/// tail that generated code uses for a struct with several unsized fields.
///
/// The bytes have the layout of a
/// [`VarTarnSlice<[u8], Format>`](crate::VarTarnSlice) with exactly `LEN`
/// values. [`MultiFieldsULE::parse_bytes`] checks only that layout: each
/// field is raw bytes until [`MultiFieldsULE::validate_field`] has checked
/// it as its own type, after which [`MultiFieldsULE::get_field`] may borrow
/// it as that type.
#[repr(transparent)]
pub struct MultiFieldsULE<const LEN: usize, Format: VarTarnVecFormat> {
    format: PhantomData<Format>,
    bytes: [u8],
}

impl<const LEN: usize, Format: VarTarnVecFormat> MultiFieldsULE<LEN, Format> {
    /// Checks that `bytes` hold exactly `LEN` fields in a valid layout
    /// (without looking inside the fields) and borrows them.
    #[inline]
    pub fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        <Self as VarULE>::parse_bytes(bytes)
    }

    fn header(&self) -> Header<'_, Format> {
        Header::split(&self.bytes).expect("MultiFieldsULE holds a validated layout")
    }

    fn field_bytes(&self, index: usize) -> &[u8] {
        assert!(
            index < LEN,
            "field index {index} out of range for {LEN} fields"
        );
        self.header().value(index)
    }

    /// Checks that field `index` is a valid `T`.
    ///
    /// # Safety
    ///
    /// `index` must be less than `LEN`. (An index out of range panics; the
    /// function is unsafe because its success is what allows
    /// [`MultiFieldsULE::get_field`] for this field and `T`.)
    #[inline]
    pub unsafe fn validate_field<T: VarULE + ?Sized>(&self, index: usize) -> Result<(), UleError> {
        T::validate_bytes(self.field_bytes(index))
    }

    /// Borrows field `index` as a `T` without checking it.
    ///
    /// # Safety
    ///
    /// `index` must be less than `LEN`, and the bytes of field `index` must
    /// be a valid `T`: [`MultiFieldsULE::validate_field`] accepted them for
    /// the same `T`, or [`MultiFieldsULE::set_field_at`] wrote them with an
    /// encoder of `T` and nothing changed them since.
    #[inline]
    pub unsafe fn get_field<T: VarULE + ?Sized>(&self, index: usize) -> &T {
        // SAFETY: the caller guarantees that the field is a valid T.
        unsafe { T::from_bytes_unchecked(self.field_bytes(index)) }
    }

    /// The encoded length of fields with the given byte lengths.
    ///
    /// Panics if the lengths do not fit the index format.
    pub fn compute_encoded_len_for(lengths: [usize; LEN]) -> usize {
        layout::encoded_len::<Format>(lengths.into_iter())
            .unwrap_or_else(|error| panic!("cannot encode the fields as a MultiFieldsULE: {error}"))
    }

    /// Writes the layout for fields with the given byte lengths into
    /// `output` and borrows it; the fields' own bytes are left as they are,
    /// to be written by [`MultiFieldsULE::set_field_at`].
    ///
    /// Panics unless `output` is exactly
    /// [`MultiFieldsULE::compute_encoded_len_for`]`(lengths)` bytes long.
    pub fn new_from_lengths_partially_initialized(
        lengths: [usize; LEN],
        output: &mut [u8],
    ) -> &mut Self {
        let expected = Self::compute_encoded_len_for(lengths);
        assert_eq!(
            output.len(),
            expected,
            "MultiFieldsULE output has the wrong length"
        );
        layout::write_header::<Format>(lengths.into_iter(), output);
        debug_assert!(<Self as VarULE>::validate_bytes(output).is_ok());
        // SAFETY: Self is repr(transparent) over [u8] and has the same
        // metadata; the bytes now hold a valid layout of LEN fields, which
        // is all that a MultiFieldsULE requires, and the fields are plain
        // bytes whatever they hold. The result borrows `output` uniquely.
        unsafe { &mut *(output as *mut [u8] as *mut Self) }
    }

    /// Encodes `value` as a `T` into field `index`.
    ///
    /// Panics if `index` is out of range or `value` does not encode to
    /// exactly the length that was declared for the field.
    ///
    /// # Safety
    ///
    /// `index` must be less than `LEN` and the length declared for field
    /// `index` must be `value.encode_var_ule_len()` (both are also checked).
    /// Afterwards the field holds a valid `T` for
    /// [`MultiFieldsULE::get_field`], by the contract of `EncodeAsVarULE`.
    pub unsafe fn set_field_at<T, A>(&mut self, index: usize, value: &A)
    where
        T: VarULE + ?Sized,
        A: EncodeAsVarULE<T> + ?Sized,
    {
        assert!(
            index < LEN,
            "field index {index} out of range for {LEN} fields"
        );
        let header = self.header();
        let offset = header.data_offset();
        let range = header.range(index);
        let field = &mut self.bytes[offset + range.start..offset + range.end];
        assert_eq!(
            value.encode_var_ule_len(),
            field.len(),
            "value does not match the length declared for field {index}"
        );
        // Only the field's bytes are handed out, so the layout stays valid.
        value.encode_var_ule_write(field);
    }
}

// SAFETY: the type is repr(transparent) over [u8] (plus a zero-sized
// marker): alignment 1, no padding, a byte length as metadata. Any bytes in
// a valid layout of LEN fields form a valid value, which is what
// validate_bytes accepts; from_bytes_unchecked keeps address and length.
unsafe impl<const LEN: usize, Format: VarTarnVecFormat> VarULE for MultiFieldsULE<LEN, Format> {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        let header =
            Header::<Format>::split(bytes).ok_or_else(|| UleError::length::<Self>(bytes.len()))?;
        if header.count() != LEN || !header.indices_are_valid() {
            return Err(UleError::parse::<Self>());
        }
        Ok(())
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: same layout and metadata as [u8]; the caller guarantees
        // that validate_bytes accepted the bytes.
        unsafe { &*(bytes as *const [u8] as *const Self) }
    }
}
