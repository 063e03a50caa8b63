import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { DictationModeSwitch, MicOrb } from "./controls";

describe("MicOrb", () => {
  const handlers = () => ({ onPressStart: vi.fn(), onPressEnd: vi.fn(), onPressCancel: vi.fn() });
  const button = () => screen.getByRole("button", { name: "Démarrer ou arrêter la dictée" });

  it.each([
    [
      "pointer press then release",
      (b: HTMLElement) => {
        fireEvent.pointerDown(b, { button: 0 });
        fireEvent.pointerUp(b);
      },
      [1, 1, 0],
    ],
    [
      "pointer press then cancel",
      (b: HTMLElement) => {
        fireEvent.pointerDown(b, { button: 0 });
        fireEvent.pointerCancel(b);
      },
      [1, 0, 1],
    ],
    [
      "secondary button",
      (b: HTMLElement) => {
        fireEvent.pointerDown(b, { button: 2 });
        fireEvent.pointerUp(b);
      },
      [0, 0, 0],
    ],
    ["keyboard activation", (b: HTMLElement) => fireEvent.click(b, { detail: 0 }), [1, 1, 0]],
    ["release without a press", (b: HTMLElement) => fireEvent.pointerUp(b), [0, 0, 0]],
  ] as const)("%s", (_name, act, [starts, ends, cancels]) => {
    const h = handlers();
    render(<MicOrb state="idle" {...h} />);
    act(button());
    expect([
      h.onPressStart.mock.calls.length,
      h.onPressEnd.mock.calls.length,
      h.onPressCancel.mock.calls.length,
    ]).toEqual([starts, ends, cancels]);
  });

  it.each([
    ["recording", 3, "1"],
    ["recording", 0.4, "0.4"],
    ["transcribing", 0.4, "1"],
  ] as const)("%s with level %s gives amplitude %s", (state, level, amp) => {
    const { container } = render(<MicOrb state={state} level={level} onClick={() => undefined} />);
    expect((container.firstChild as HTMLElement).style.getPropertyValue("--orb-amp")).toBe(amp);
  });
});

describe("DictationModeSwitch", () => {
  it("only the other mode's label switches; a lock disables all three", () => {
    const onSwitch = vi.fn();
    const { rerender } = render(
      <DictationModeSwitch mode="dictation" onSwitch={onSwitch} shortcutHint="Ctrl+Shift+M" />,
    );
    fireEvent.click(screen.getByRole("button", { name: /Dictée vocale/ }));
    fireEvent.click(screen.getByRole("button", { name: /Assistant IA/ }));
    expect(onSwitch).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("switch").getAttribute("title")).toBe(
      "Basculer le mode (Ctrl+Shift+M)",
    );
    rerender(<DictationModeSwitch mode="dictation" onSwitch={onSwitch} locked />);
    expect(
      screen
        .getByRole("switch", { name: "Basculer vers le mode Assistant IA" })
        .getAttribute("title"),
    ).toBe("Mode verrouillé pendant la dictée en cours");
    for (const b of screen.getAllByRole("button"))
      expect((b as HTMLButtonElement).disabled).toBe(true);
  });
});
