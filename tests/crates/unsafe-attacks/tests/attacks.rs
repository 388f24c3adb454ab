//! Each path that encodes user values must end in a clean panic or hand out
//! bytes that validate, whatever the user's `Deref` answers. Every script of
//! up to ten answers is tried, so the orders of calls that today's and any
//! later encoder make are all covered.

use std::panic::{catch_unwind, AssertUnwindSafe};
use tarnvec::ule::{encode_varule_to_box, try_encode_varule_to_box, VarULE};
use tarnvec::{VarTarnSlice, VarTarnVec};
use tarnvec_unsafe_attacks::vec_field::{Mixed, MixedULE};
use tarnvec_unsafe_attacks::{calls, scripts, with_script, One, OneULE, Pair, PairULE, ANSWERS};

const MAX_SCRIPT: u32 = 10;

thread_local! {
    static ENCODING: std::cell::Cell<bool> = const { std::cell::Cell::new(false) };
}

/// Keeps the expected panics of the encoders quiet; every other panic (a
/// failed check) is reported as usual.
fn quiet_while_encoding() {
    static ONCE: std::sync::Once = std::sync::Once::new();
    ONCE.call_once(|| {
        let report = std::panic::take_hook();
        std::panic::set_hook(Box::new(move |info| {
            if !ENCODING.with(|encoding| encoding.get()) {
                report(info);
            }
        }));
    });
}

/// Runs `encode` under every script; a panic is sound, and whatever it
/// returns is handed to `check`, which reads it as a user would.
fn under_every_script<R>(encode: impl Fn() -> R, check: impl Fn(&R)) {
    quiet_while_encoding();
    let (mut results, mut failures) = (0, 0);
    for (bits, len) in scripts(MAX_SCRIPT) {
        ENCODING.with(|encoding| encoding.set(true));
        let outcome = catch_unwind(AssertUnwindSafe(|| with_script(bits, len, &encode)));
        ENCODING.with(|encoding| encoding.set(false));
        if let Ok(value) = outcome {
            // Every result is read, also after a failed one: the reads of
            // later ones are where a cut character runs past the buffer.
            if catch_unwind(AssertUnwindSafe(|| check(&value))).is_err() {
                failures += 1;
            }
            results += 1;
        }
    }
    assert_eq!(failures, 0, "{failures} of {results} results were invalid");
    // Scripts that give the same answer every time make consistent values,
    // which must encode, so some results were checked.
    assert!(results > 0, "no script produced a value");
}

/// Reads a string as a user would (decoding reads past a cut character),
/// then checks that it is one of the answers.
fn read(text: &str) {
    let chars = text.chars().count();
    assert!(
        std::str::from_utf8(text.as_bytes()).is_ok() && ANSWERS.contains(&text),
        "handed out {:x?} ({chars} chars)",
        text.as_bytes()
    );
}

/// Decodes every string before any is checked, as a user who trusts them
/// would.
fn decode_all<'a>(texts: impl Iterator<Item = &'a str>) {
    let chars: u32 = texts
        .flat_map(str::chars)
        .map(u32::from)
        .fold(0, u32::wrapping_add);
    std::hint::black_box(chars);
}

fn read_one(one: &OneULE) {
    read(&one.s);
}

fn read_pair(pair: &PairULE) {
    read(pair.a());
    read(pair.b());
}

fn read_mixed(mixed: &MixedULE) {
    read(mixed.text());
    read(std::str::from_utf8(mixed.bytes()).expect("the bytes of an answer"));
}

fn read_ones<F: tarnvec::vecs::VarTarnVecFormat>(slice: &VarTarnSlice<OneULE, F>) {
    decode_all(slice.iter().map(|one| &one.s));
    slice.iter().for_each(read_one);
    assert!(VarTarnSlice::<OneULE, F>::validate_bytes(slice.as_bytes()).is_ok());
}

fn read_pairs(slice: &VarTarnSlice<PairULE>) {
    decode_all(slice.iter().flat_map(|pair| [pair.a(), pair.b()]));
    slice.iter().for_each(read_pair);
    assert!(VarTarnSlice::<PairULE>::validate_bytes(slice.as_bytes()).is_ok());
}

/// Runs each named case and reports every one whose check failed.
fn run_cases(cases: &[(&str, &dyn Fn())]) {
    let failed: Vec<&str> = cases
        .iter()
        .filter(|(_, case)| catch_unwind(AssertUnwindSafe(case)).is_err())
        .map(|(name, _)| *name)
        .collect();
    assert!(failed.is_empty(), "unsound: {failed:?}");
}

#[test]
fn one_value_through_the_box_encoders() {
    run_cases(&[
        ("encode_varule_to_box One", &|| {
            under_every_script(
                || encode_varule_to_box::<One, OneULE>(&One::default()),
                |b| read_one(b),
            )
        }),
        ("try_encode_varule_to_box One", &|| {
            under_every_script(
                || try_encode_varule_to_box::<One, OneULE>(&One::default()),
                |b| b.iter().for_each(|b| read_one(b)),
            )
        }),
        ("encode_varule_to_box Pair", &|| {
            under_every_script(
                || encode_varule_to_box::<Pair, PairULE>(&Pair::default()),
                |b| read_pair(b),
            )
        }),
        ("encode_varule_to_box a String and a Vec", &|| {
            under_every_script(
                || encode_varule_to_box::<Mixed, MixedULE>(&Mixed::default()),
                |b| read_mixed(b),
            )
        }),
        ("try_encode_varule_to_box Pair", &|| {
            under_every_script(
                || try_encode_varule_to_box::<Pair, PairULE>(&Pair::default()),
                |b| b.iter().for_each(|b| read_pair(b)),
            )
        }),
    ]);
}

#[test]
fn vectors_of_values_whose_lengths_change_between_calls() {
    let ones = || [One::default(), One::default()];
    let pairs = || [Pair::default(), Pair::default()];
    run_cases(&[
        ("VarTarnVec::from ones", &|| {
            under_every_script(|| VarTarnVec::<OneULE>::from(&ones()[..]), |v| read_ones(v))
        }),
        ("VarTarnVec::try_from_elements ones", &|| {
            under_every_script(
                || VarTarnVec::<OneULE>::try_from_elements(&ones()).expect("short values fit"),
                |v| read_ones(v),
            )
        }),
        ("encode_varule_to_box ones", &|| {
            under_every_script(
                || encode_varule_to_box::<[One], VarTarnSlice<OneULE>>(&ones()),
                |v| read_ones(v),
            )
        }),
        ("try_encode_varule_to_box ones", &|| {
            under_every_script(
                || try_encode_varule_to_box::<[One], VarTarnSlice<OneULE>>(&ones()),
                |v| v.iter().for_each(|v| read_ones(v)),
            )
        }),
        // One-byte indices: starts that outgrow what the header promised.
        ("VarTarnVec::from ones, Index8", &|| {
            under_every_script(
                || VarTarnVec::<OneULE, tarnvec::vecs::Index8>::from(&ones()[..]),
                |v| read_ones(v),
            )
        }),
        ("VarTarnVec::from pairs", &|| {
            under_every_script(
                || VarTarnVec::<PairULE>::from(&pairs()[..]),
                |v| read_pairs(v),
            )
        }),
    ]);
}

#[test]
fn nested_vectors_of_such_values() {
    let nested = || vec![vec![One::default(), One::default()], vec![One::default()]];
    under_every_script(
        || VarTarnVec::<VarTarnSlice<OneULE>>::from(&nested()),
        |v| {
            v.iter().for_each(read_ones);
            assert!(VarTarnSlice::<VarTarnSlice<OneULE>>::validate_bytes(v.as_bytes()).is_ok());
        },
    );
}

#[test]
fn each_field_is_read_once_for_the_length_and_once_for_the_bytes() {
    let one = || drop(encode_varule_to_box::<One, OneULE>(&One::default()));
    let pair = || drop(encode_varule_to_box::<Pair, PairULE>(&Pair::default()));
    let ones = || {
        drop(VarTarnVec::<OneULE>::from(
            &[One::default(), One::default()][..],
        ))
    };
    let pairs = || {
        drop(VarTarnVec::<PairULE>::from(
            &[Pair::default(), Pair::default()][..],
        ))
    };
    let cases: [(&str, &dyn Fn(), u32); 4] = [
        ("one field", &one, 2),
        ("two fields", &pair, 4),
        ("a vector of one-field values", &ones, 4),
        ("a vector of two-field values", &pairs, 8),
    ];
    for (name, encode, expected) in cases {
        with_script(0, 1, encode);
        assert_eq!(calls(), expected, "{name}");
    }
}

/// Generated encoders read the user's `Deref`, so their output is always
/// validated; a value that was validated once is copied without it, also
/// into a vector, and the copies read back as the original does.
#[test]
fn only_copies_of_validated_values_skip_validation() {
    use tarnvec::ule::EncodeAsVarULE;
    const { assert!(!<One as EncodeAsVarULE<OneULE>>::COPIES_VALID_BYTES) };
    const { assert!(!<&Pair as EncodeAsVarULE<PairULE>>::COPIES_VALID_BYTES) };
    const { assert!(!<[Mixed] as EncodeAsVarULE<VarTarnSlice<MixedULE>>>::COPIES_VALID_BYTES) };
    under_every_script(
        || encode_varule_to_box::<Pair, PairULE>(&Pair::default()),
        |pair| {
            let copy = ToOwned::to_owned(&**pair);
            assert_eq!(copy.as_bytes(), pair.as_bytes());
            read_pair(&copy);
            let copies = VarTarnVec::<PairULE>::from(&[&**pair, &*copy][..]);
            read_pairs(&copies);
        },
    );
}
