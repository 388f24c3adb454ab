editions/e2018/src/lib.rs
