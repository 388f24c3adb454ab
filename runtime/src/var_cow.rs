//! A `VarULE` value that is either borrowed or owned.

use crate::ule::VarULE;
use alloc::boxed::Box;
use core::fmt;
use core::ops::Deref;

/// A value of the unsized type `V`, either borrowed for `'a` or owned in a
/// box. It dereferences to `V` in both cases.
pub struct VarTarnCow<'a, V: ?Sized> {
    repr: Repr<'a, V>,
}

enum Repr<'a, V: ?Sized> {
    Borrowed(&'a V),
    Owned(Box<V>),
}

impl<'a, V: ?Sized> VarTarnCow<'a, V> {
    /// Borrows `value`.
    #[inline]
    pub const fn new_borrowed(value: &'a V) -> Self {
        VarTarnCow {
            repr: Repr::Borrowed(value),
        }
    }

    /// Takes ownership of `value`.
    #[inline]
    pub fn new_owned(value: Box<V>) -> Self {
        VarTarnCow {
            repr: Repr::Owned(value),
        }
    }

    /// Whether the value is owned rather than borrowed.
    #[inline]
    pub fn is_owned(&self) -> bool {
        matches!(self.repr, Repr::Owned(_))
    }

    /// The value in a box, copied if it was borrowed.
    #[inline]
    pub fn into_owned(self) -> Box<V>
    where
        V: VarULE,
    {
        match self.repr {
            Repr::Borrowed(value) => value.to_boxed(),
            Repr::Owned(value) => value,
        }
    }
}

impl<V: ?Sized> Deref for VarTarnCow<'_, V> {
    type Target = V;
    #[inline]
    fn deref(&self) -> &V {
        match &self.repr {
            Repr::Borrowed(value) => value,
            Repr::Owned(value) => value,
        }
    }
}

impl<V: ?Sized> AsRef<V> for VarTarnCow<'_, V> {
    #[inline]
    fn as_ref(&self) -> &V {
        self
    }
}

/// A borrowed value stays borrowed; an owned one is copied.
impl<V: VarULE + ?Sized> Clone for VarTarnCow<'_, V> {
    fn clone(&self) -> Self {
        match &self.repr {
            Repr::Borrowed(value) => Self::new_borrowed(value),
            Repr::Owned(value) => Self::new_owned(value.to_boxed()),
        }
    }
}

impl<V: ?Sized + fmt::Debug> fmt::Debug for VarTarnCow<'_, V> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        (**self).fmt(f)
    }
}

/// Compares the values, whether borrowed or owned.
impl<V: ?Sized + PartialEq> PartialEq for VarTarnCow<'_, V> {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        **self == **other
    }
}

impl<V: ?Sized + Eq> Eq for VarTarnCow<'_, V> {}

/// Compares the values, whether borrowed or owned.
impl<V: ?Sized + PartialOrd> PartialOrd for VarTarnCow<'_, V> {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        (**self).partial_cmp(&**other)
    }
}

/// Compares the values, whether borrowed or owned.
impl<V: ?Sized + Ord> Ord for VarTarnCow<'_, V> {
    #[inline]
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        (**self).cmp(&**other)
    }
}

/// Hashes the value, whether borrowed or owned.
impl<V: ?Sized + core::hash::Hash> core::hash::Hash for VarTarnCow<'_, V> {
    #[inline]
    fn hash<H: core::hash::Hasher>(&self, state: &mut H) {
        (**self).hash(state);
    }
}

impl<'a, V: ?Sized> From<&'a V> for VarTarnCow<'a, V> {
    #[inline]
    fn from(value: &'a V) -> Self {
        Self::new_borrowed(value)
    }
}

impl<V: ?Sized> From<Box<V>> for VarTarnCow<'_, V> {
    #[inline]
    fn from(value: Box<V>) -> Self {
        Self::new_owned(value)
    }
}
