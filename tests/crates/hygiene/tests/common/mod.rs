//! Table checks shared by the tests of the hygiene crate (each test file uses
//! some of them).
#![allow(dead_code)]

/// Puts every byte value at each of `positions` of `valid` (which `accepts`
/// takes) and checks that `accepts` takes exactly the values `allowed` names.
pub fn check_every_byte(
    valid: &[u8],
    positions: &[usize],
    allowed: impl Fn(u8) -> bool,
    accepts: impl Fn(&[u8]) -> bool,
) {
    assert!(accepts(valid), "the valid bytes {valid:?} are refused");
    for &position in positions {
        for byte in 0..=u8::MAX {
            let mut bytes = valid.to_vec();
            bytes[position] = byte;
            assert_eq!(
                accepts(&bytes),
                allowed(byte),
                "byte {byte} at position {position} of {bytes:?}"
            );
        }
    }
}

/// Whether `byte` is a valid `bool`.
pub fn is_bool(byte: u8) -> bool {
    byte <= 1
}

/// Checks that `accepts` refuses every proper prefix of `valid`, each of
/// them too short for the type's sized fields.
pub fn check_short_prefixes_refused(valid: &[u8], sized_len: usize, accepts: impl Fn(&[u8]) -> bool) {
    for len in 0..sized_len {
        assert!(!accepts(&valid[..len]), "{len} of {sized_len} prefix bytes accepted");
    }
}
