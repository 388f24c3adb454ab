//! Reading tarnvec's containers against the plain std types they replace,
//! with criterion's statistics: `cargo bench --bench reads`.

mod cases;

use cases::*;
use criterion::{criterion_group, criterion_main, Criterion};
use tarnvec::VarTarnVec;

fn reads(c: &mut Criterion) {
    let cases = Cases::new();
    let var = VarTarnVec::<str>::parse_bytes(&cases.var_bytes).unwrap();
    let mut group = c.benchmark_group("var_iter_sum_len");
    group.bench_function("VarTarnVec<str>", |b| b.iter(|| var_sum_len(&var)));
    group.bench_function("Vec<String>", |b| {
        b.iter(|| strings_sum_len(&cases.strings))
    });
    group.finish();

    let mut group = c.benchmark_group("var_validate");
    group.bench_function("VarTarnVec<str>::parse_bytes", |b| {
        b.iter(|| var_parse(&cases.var_bytes))
    });
    group.bench_function("str::from_utf8(data)", |b| {
        b.iter(|| utf8_parse(&cases.var_data))
    });
    group.finish();

    let mut group = c.benchmark_group("fixed_iter_sum");
    group.bench_function("TarnVec<u32>", |b| b.iter(|| tarn_sum(&cases.tarn_numbers)));
    group.bench_function("&[u32]", |b| b.iter(|| slice_sum(&cases.numbers)));
    group.finish();
}

criterion_group!(benches, reads);
criterion_main!(benches);
