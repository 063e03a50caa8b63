import { describe, expect, it, vi } from "vitest";
import { emitConfirmDecision, onConfirmBus, type ConfirmDecision } from "./confirm-bus";

describe("confirm bus", () => {
  it("reaches every listener until it leaves, even past a throwing one", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const got: string[] = [];
    const offThrow = onConfirmBus(() => {
      throw new Error("preview gone");
    });
    const offA = onConfirmBus((d: ConfirmDecision) => got.push(`a:${d}`));
    const offB = onConfirmBus((d: ConfirmDecision) => got.push(`b:${d}`));
    emitConfirmDecision("confirm");
    offA();
    emitConfirmDecision("cancel");
    offB();
    offThrow();
    emitConfirmDecision("confirm");
    expect(got).toEqual(["a:confirm", "b:confirm", "b:cancel"]);
  });

  it("counts the same function registered twice as two listeners", () => {
    const seen = vi.fn();
    const first = onConfirmBus(seen);
    const second = onConfirmBus(seen);
    emitConfirmDecision("cancel");
    expect(seen).toHaveBeenCalledTimes(2);
    first();
    second();
  });
});
