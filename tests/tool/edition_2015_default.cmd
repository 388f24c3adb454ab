editions/e2015/src/lib.rs
