//! Tests of the small JSON reader that the compile-fail harness uses to read
//! rustc's diagnostics. They live in a target of their own because the
//! harness target runs without the standard test harness.

#[path = "support/json.rs"]
#[allow(dead_code, reason = "the harness uses the accessors that these tests do not")]
mod json;

use json::{parse, Json, MAX_DEPTH};

#[test]
fn reads_diagnostic_shapes() {
    let value = parse(r#" {"a": [1, 2.5, -3e2], "b": {"c": "x\ny\"\u00e9\ud83d\ude00"}, "d": true, "e": null} "#).unwrap();
    let numbers: Vec<f64> = match value.get("a").unwrap() {
        Json::Array(items) => items
            .iter()
            .map(|i| {
                if let Json::Number(n) = i {
                    *n
                } else {
                    f64::NAN
                }
            })
            .collect(),
        _ => panic!("a is an array"),
    };
    assert_eq!(numbers, [1.0, 2.5, -300.0]);
    assert_eq!(
        value
            .get("b")
            .and_then(|b| b.get("c"))
            .and_then(Json::as_str),
        Some("x\ny\"é😀")
    );
    assert_eq!(value.get("d").and_then(Json::as_bool), Some(true));
    assert!(matches!(value.get("e"), Some(Json::Null)));
    assert!(value.get("missing").is_none());
}

#[test]
fn refuses_what_is_not_one_value() {
    for text in [
        "",
        "{",
        "[1,]",
        "{\"a\" 1}",
        "\"\\x\"",
        "\"\\ud83d\"",
        "1 2",
        "tru",
        "thread 'rustc' panicked",
    ] {
        assert!(parse(text).is_none(), "{text:?} parsed");
    }
    let deep = "[".repeat(MAX_DEPTH + 2) + &"]".repeat(MAX_DEPTH + 2);
    assert!(parse(&deep).is_none());
}
