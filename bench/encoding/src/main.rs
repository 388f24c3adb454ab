//! The ratio of each encoding with this revision's runtime to the same
//! encoding with an earlier one, measured in pairs: each round times a batch
//! of one and then a batch of the other, so that a change in the machine's
//! load hits both alike. Prints the median of the rounds' ratios and their
//! range. `bench/encoding.sh [REV]`.

#[path = "../../paired.rs"]
mod paired;
#[path = "../../xorshift.rs"]
mod xorshift;

use paired::{consume, measure};
use xorshift::xorshift;

fn paired(
    label: &str,
    rounds: usize,
    mut new: impl FnMut() -> usize,
    mut base: impl FnMut() -> usize,
) {
    assert_eq!(
        new(),
        base(),
        "{label}: the two runtimes encode differently"
    );
    let run = measure(rounds, || consume(new()), || consume(base()));
    println!(
        "  {label:<48} {:6.3}  (rounds {:.3}..{:.3}; best {:.0} / {:.0} ns, n={rounds})",
        run.median(),
        run.min(),
        run.max(),
        run.best_ours * 1e9,
        run.best_base * 1e9,
    );
}

/// Deterministic words of 1 to 16 bytes, a few with two-byte characters.
fn words(count: usize) -> Vec<String> {
    const PIECES: [&str; 6] = ["tarn", "v", "ü", "data", "-", "ok"];
    let mut next = xorshift(0x9e37_79b9);
    (0..count)
        .map(|_| {
            let target = 1 + (next() % 16) as usize;
            let mut word = String::new();
            while word.len() < target {
                word.push_str(PIECES[(next() % 6) as usize]);
            }
            word
        })
        .collect()
}

fn main() {
    let rounds = std::env::args()
        .skip(1)
        .find_map(|arg| arg.parse().ok())
        .unwrap_or(201usize);
    let owned = words(2000);
    let strs: Vec<&str> = owned.iter().map(String::as_str).collect();
    let tags: Vec<u16> = (0..12).collect();
    let named_new = cases_new::Named {
        id: 7,
        name: strs[3],
    };
    let named_base = cases_base::Named {
        id: 7,
        name: strs[3],
    };
    let record_new = |i: usize| cases_new::Record {
        id: i as u32,
        name: strs[i],
        note: strs[i + 1],
        tags: tarnvec_new_tags(&tags),
    };
    let record_base = |i: usize| cases_base::Record {
        id: i as u32,
        name: strs[i],
        note: strs[i + 1],
        tags: tarnvec_base_tags(&tags),
    };
    let records_new: Vec<_> = (0..200).map(record_new).collect();
    let records_base: Vec<_> = (0..200).map(record_base).collect();
    let one_new = record_new(5);
    let one_base = record_base(5);

    println!("Encoding, release, ratio this runtime / the earlier one (paired batches, median):");
    paired(
        "VarTarnVec<str>::from, 2000 words",
        rounds,
        || cases_new::vec_of_strs(&strs),
        || cases_base::vec_of_strs(&strs),
    );
    paired(
        "encode_varule_to_box, one unsized field",
        rounds,
        || cases_new::box_of_named(&named_new),
        || cases_base::box_of_named(&named_base),
    );
    paired(
        "encode_varule_to_box, three unsized fields",
        rounds,
        || cases_new::box_of_record(&one_new),
        || cases_base::box_of_record(&one_base),
    );
    paired(
        "VarTarnVec<RecordULE>::from, 200 records",
        rounds,
        || cases_new::vec_of_records(&records_new),
        || cases_base::vec_of_records(&records_base),
    );
}

fn tarnvec_new_tags(tags: &[u16]) -> cases_new::Tags<'_> {
    cases_new::Tags::from_slice(tags)
}

fn tarnvec_base_tags(tags: &[u16]) -> cases_base::Tags<'_> {
    cases_base::Tags::from_slice(tags)
}
