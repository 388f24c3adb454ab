//! The pseudo-random numbers that benchmarks build their values from: a
//! 32-bit xorshift, so every run reads the same values.

/// The xorshift sequence after `state`, which must not be 0.
pub fn xorshift(mut state: u32) -> impl FnMut() -> u32 {
    move || {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        state
    }
}
