editions/ws/member/src/lib.rs
