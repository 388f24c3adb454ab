use super::unencodable::{is_unencodable, unencodable_len_for_max};
use super::{EncodeAsVarULE, UleError, VarULE};
use crate::var_vec::layout;
use crate::var_vec::reads::{check_layout, format_name, split_width};
use crate::vecs::{FixedIndexFormat, IndexOverflowError, Overflow, VarTarnVecFormat, WithWidth};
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
    /// (without looking inside the fields) and borrows them. Every error is
    /// an `Err`, whatever the bytes.
    #[inline]
    pub fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        <Self as VarULE>::parse_bytes(bytes)
    }

    #[inline]
    fn field_bytes(&self, index: usize) -> &[u8] {
        assert!(
            index < LEN,
            "field index {index} out of range for {LEN} fields"
        );
        let width = Format::width_of(&self.bytes);
        let table = self.bytes.get(Format::WIDTH_LEN..).unwrap_or(&[]);
        Format::with_width(width, FieldBytes::<LEN> { table, index })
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
    /// the same `T`, or [`MultiFieldsWriter::set_field_at`] wrote them with
    /// an encoder of `T` and nothing changed them since.
    #[inline]
    pub unsafe fn get_field<T: VarULE + ?Sized>(&self, index: usize) -> &T {
        // SAFETY: the caller guarantees that the field is a valid T.
        unsafe { T::from_bytes_unchecked(self.field_bytes(index)) }
    }

    /// The encoded length of fields with the given byte lengths.
    ///
    /// When the fields do not fit the index format (an offset above its
    /// largest index), or a length already says that a field cannot be
    /// encoded, the result is a length above
    /// [`MAX_ENCODED_LEN`](super::MAX_ENCODED_LEN) that says so (see
    /// [`is_unencodable`](super::is_unencodable)) instead of a panic, so that
    /// [`try_encode_varule_to_box`](super::try_encode_varule_to_box) can
    /// report it.
    pub fn compute_encoded_len_for(lengths: [usize; LEN]) -> usize {
        if let Some(&marked) = lengths.iter().find(|&&len| is_unencodable(len)) {
            return marked;
        }
        layout::encoded_len::<Self, Format>(lengths.into_iter())
            .unwrap_or_else(|error| unencodable_len_for_max(error.max))
    }

    /// Writes the layout for fields with the given byte lengths into
    /// `output` and returns the writer that fills in the fields' own bytes.
    ///
    /// Panics, naming the limit, when the fields do not fit the index
    /// format, and panics unless `output` is exactly
    /// [`MultiFieldsULE::compute_encoded_len_for`]`(lengths)` bytes long.
    #[inline]
    pub fn new_from_lengths_partially_initialized(
        lengths: [usize; LEN],
        output: &mut [u8],
    ) -> MultiFieldsWriter<'_, LEN, Format> {
        if let Some(&marked) = lengths.iter().find(|&&len| is_unencodable(len)) {
            panic!("{}", UleError::too_large::<Self>(marked));
        }
        let plan = layout::plan::<Self, Format>(lengths.into_iter())
            .unwrap_or_else(|error| fields_do_not_fit(error, Format::NAME));
        assert_eq!(
            output.len(),
            plan.total,
            "MultiFieldsULE output has the wrong length"
        );
        // Where each field starts in `output`, kept for the writer, so that
        // it never reads a start back from the bytes.
        let mut starts = [0; LEN];
        if LEN > 0 {
            let data = plan.header_len::<Format>();
            let mut table = layout::Starts::<Format>::new(&plan, output);
            let mut start = 0;
            for (field_start, len) in starts.iter_mut().zip(lengths) {
                table.push(start);
                *field_start = data + start;
                start += len;
            }
        }
        debug_assert!(<Self as VarULE>::validate_bytes(output).is_ok());
        MultiFieldsWriter {
            bytes: output,
            starts,
            format: PhantomData,
        }
    }
}

/// The panic of [`MultiFieldsULE::new_from_lengths_partially_initialized`]
/// for fields that do not fit their index format `format`.
#[cold]
#[inline(never)]
fn fields_do_not_fit(error: IndexOverflowError, format: &'static str) -> ! {
    if error.what == Overflow::Length {
        panic!(
            "cannot encode the unsized fields: the encoding would be longer than \
             isize::MAX bytes"
        )
    }
    let way_out = if error.max < crate::vecs::Index32::MAX_VALUE {
        "; widen it with #[tarnvec::format(tarnvec::vecs::Index32)] on the \
         #[make_varule] struct"
    } else {
        ""
    };
    panic!(
        "cannot encode the unsized fields: they need a count or offset of {}, \
         above {}, the most that {format} stores{way_out}",
        error.value, error.max,
    )
}

/// Fills in the fields of a [`MultiFieldsULE`] whose layout
/// [`MultiFieldsULE::new_from_lengths_partially_initialized`] has written.
///
/// The bytes form a valid `MultiFieldsULE` from the start (the fields are
/// plain bytes to the layout); the writer only ever hands a field's own
/// bytes to an encoder, so the layout stays valid whatever the encoders do.
pub struct MultiFieldsWriter<'a, const LEN: usize, Format: VarTarnVecFormat> {
    bytes: &'a mut [u8],
    /// Where each field starts in `bytes`; each ends where the next one
    /// starts, the last at the end.
    starts: [usize; LEN],
    format: PhantomData<Format>,
}

impl<const LEN: usize, Format: VarTarnVecFormat> MultiFieldsWriter<'_, LEN, Format> {
    /// Encodes `value` as a `T` into field `index`.
    ///
    /// Panics if `index` is out of range or `value` does not encode to
    /// exactly the length that was declared for the field.
    ///
    /// # Safety
    ///
    /// Field `index` may be read as a `T` (by
    /// [`MultiFieldsULE::get_field`]) only after this call: the caller must
    /// write every field with an encoder of the type that it is later read
    /// as before the bytes are used as a valid encoding. The bytes written
    /// are a valid `T` by the contract of `EncodeAsVarULE`.
    #[inline]
    pub unsafe fn set_field_at<T, A>(&mut self, index: usize, value: &A)
    where
        T: VarULE + ?Sized,
        A: EncodeAsVarULE<T> + ?Sized,
    {
        assert!(
            index < LEN,
            "field index {index} out of range for {LEN} fields"
        );
        let end = self.starts.get(index + 1).copied().unwrap_or(self.bytes.len());
        let field = &mut self.bytes[self.starts[index]..end];
        assert_eq!(
            value.encode_var_ule_len(),
            field.len(),
            "value does not match the length declared for field {index}"
        );
        value.encode_var_ule_write(field);
    }
}

// SAFETY: the type is repr(transparent) over [u8] (plus a zero-sized
// marker): alignment 1, no padding, a byte length as metadata. Any bytes in
// a valid layout of LEN fields form a valid value, which is what
// validate_bytes accepts; from_bytes_unchecked keeps address and length.
unsafe impl<const LEN: usize, Format: VarTarnVecFormat> VarULE for MultiFieldsULE<LEN, Format> {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        if fields_are_valid::<LEN, Format>(bytes) {
            Ok(())
        } else {
            fields_error::<LEN, Format>(bytes)
        }
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: same layout and metadata as [u8]; the caller guarantees
        // that validate_bytes accepted the bytes.
        unsafe { &*(bytes as *const [u8] as *const Self) }
    }
}

/// The bytes of field `index` of a valid layout of `LEN` fields.
struct FieldBytes<'a, const LEN: usize> {
    table: &'a [u8],
    index: usize,
}

impl<'a, const LEN: usize> WithWidth for FieldBytes<'a, LEN> {
    type Output = &'a [u8];

    #[inline]
    fn run<W: FixedIndexFormat>(self) -> &'a [u8] {
        // SAFETY: only a valid layout of LEN fields becomes a
        // MultiFieldsULE, in the width that its bytes declare (which the
        // caller runs this with), and the caller checked `index < LEN`.
        unsafe { layout::valid_value::<W>(self.table, LEN, self.index) }
    }
}

/// Checks that a layout holds exactly `LEN` fields in order.
struct CheckFields<'a, const LEN: usize, F> {
    table: &'a [u8],
    format: PhantomData<F>,
}

impl<const LEN: usize, F: VarTarnVecFormat> WithWidth for CheckFields<'_, LEN, F> {
    type Output = Result<(), &'static str>;

    fn run<W: FixedIndexFormat>(self) -> Result<(), &'static str> {
        let header = check_layout::<W, F>(self.table)?;
        if header.count() != LEN {
            return Err("the number of fields is not the struct's");
        }
        if !header.indices_are_valid() {
            return Err("the start offsets do not begin at 0, decrease or point past the data");
        }
        Ok(())
    }
}

/// Whether `bytes` are a valid layout of exactly `LEN` fields in `Format`.
#[inline]
fn fields_are_valid<const LEN: usize, Format: VarTarnVecFormat>(bytes: &[u8]) -> bool {
    match Format::declared_width(bytes) {
        Some(width) => Format::with_width(
            width,
            FieldsAreValid::<LEN, Format> {
                bytes,
                format: PhantomData,
            },
        ),
        None => false,
    }
}

/// Why `bytes` are not a valid layout of `LEN` fields in `Format`: the
/// error of [`MultiFieldsULE`]'s validation, worked out away from the check
/// that accepts valid bytes.
#[cold]
#[inline(never)]
fn fields_error<const LEN: usize, Format: VarTarnVecFormat>(bytes: &[u8]) -> Result<(), UleError> {
    // The fields have no element type of their own to name.
    let fault = |format, problem| UleError::InVector {
        element: "",
        format,
        index: None,
        problem,
        cause: None,
    };
    let (width, table) =
        split_width::<Format>(bytes).map_err(|problem| fault(Format::NAME, problem))?;
    Format::with_width(
        width,
        CheckFields::<LEN, Format> {
            table,
            format: PhantomData,
        },
    )
    .map_err(|problem| fault(format_name::<Format>(width), problem))
}

/// Whether the bytes are a valid layout of exactly `LEN` fields: the count,
/// `LEN` starts that begin at 0 and never decrease, the last within the
/// data, and the narrowest width that holds them. `LEN` is a constant, so
/// the table is read without a loop or a branch per start.
struct FieldsAreValid<'a, const LEN: usize, F> {
    bytes: &'a [u8],
    format: PhantomData<F>,
}

impl<const LEN: usize, F: VarTarnVecFormat> WithWidth for FieldsAreValid<'_, LEN, F> {
    type Output = bool;

    #[inline]
    fn run<W: FixedIndexFormat>(self) -> bool {
        let width = W::INDEX_WIDTH;
        if LEN == 0 {
            // No fields are no bytes, as for an empty sequence.
            return self.bytes.is_empty();
        }
        let Some(table) = self.bytes.get(F::WIDTH_LEN..) else {
            return false;
        };
        let Some((head, data)) = table.split_at_checked(width * (1 + LEN)) else {
            return false;
        };
        let index = |at: usize| W::read_index(&head[width * at..width * (at + 1)]);
        let mut ordered = index(0) == LEN && index(1) == 0;
        let mut previous = 0;
        for at in 2..=LEN {
            let start = index(at);
            ordered &= start >= previous;
            previous = start;
        }
        ordered && previous <= data.len() && F::choose_width(LEN, previous) == Some(width)
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::vecs::{Index16, Index8, IndexAuto};
    use alloc::vec::Vec;

    /// Whether the check that accepts layouts agrees with the one that
    /// explains refusals, on every buffer of up to `MAX` bytes from a few
    /// telling values (counts and starts of 0 to 4, two-byte starts, the
    /// widths of the default format).
    fn agree<const LEN: usize, F: VarTarnVecFormat>() {
        const MAX: usize = 6;
        const VALUES: [u8; 6] = [0, 1, 2, 3, 4, 0xff];
        let mut bytes = Vec::new();
        let mut accepted = 0;
        for len in 0..=MAX {
            for code in 0..VALUES.len().pow(len as u32) {
                bytes.clear();
                let mut rest = code;
                for _ in 0..len {
                    bytes.push(VALUES[rest % VALUES.len()]);
                    rest /= VALUES.len();
                }
                let fast = fields_are_valid::<LEN, F>(&bytes);
                let full = fields_error::<LEN, F>(&bytes).is_ok();
                assert_eq!(fast, full, "{LEN} fields in {}: {bytes:?}", F::NAME);
                accepted += usize::from(fast);
            }
        }
        assert!(accepted > 0, "no valid layout of {LEN} fields in {}", F::NAME);
    }

    #[test]
    fn layout_check_agrees_with_the_explained_check() {
        agree::<1, Index8>();
        agree::<2, Index8>();
        agree::<1, Index16>();
        agree::<2, Index16>();
        agree::<1, IndexAuto>();
        agree::<2, IndexAuto>();
        agree::<3, IndexAuto>();
    }
}
