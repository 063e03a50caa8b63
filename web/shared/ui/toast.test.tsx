import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { toast, ToastStore } from "./toast";
import { Toaster } from "./toaster";

describe("toasts", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    ToastStore.setState({ toasts: [] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

  it("queues in order with fresh ids, without limit or merging", () => {
    toast({ title: "A" });
    toast({ title: "A" });
    toast({ title: "B", variant: "destructive" });
    const queued = ToastStore.getState().toasts;
    expect(queued.map((t) => t.title)).toEqual(["A", "A", "B"]);
    expect(new Set(queued.map((t) => t.id)).size).toBe(3);
    ToastStore.getState().removeToast(queued[1]!.id);
    expect(ToastStore.getState().toasts.map((t) => t.id)).toEqual([queued[0]!.id, queued[2]!.id]);
  });

  it.each([
    ["without an action", undefined, 5_000],
    ["with an action", { label: "Réessayer", onClick: () => {} }, 30_000],
  ])("stays %s for its display time, then leaves the queue", (_name, action, duration) => {
    render(<Toaster />);
    act(() => toast({ title: "Enregistré", action }));
    expect(screen.getByText("Enregistré")).toBeInTheDocument();
    advance(duration - 100);
    expect(screen.getByText("Enregistré")).toBeInTheDocument();
    advance(200);
    expect(screen.queryByText("Enregistré")).not.toBeInTheDocument();
    expect(ToastStore.getState().toasts).toEqual([]);
  });

  it("still queues with distinct ids where the page has no randomUUID (plain HTTP)", () => {
    const randomUUID = crypto.randomUUID;
    Object.defineProperty(crypto, "randomUUID", { configurable: true, value: undefined });
    try {
      toast({ title: "A" });
      toast({ title: "B" });
      const ids = ToastStore.getState().toasts.map((t) => t.id);
      expect(new Set(ids).size).toBe(2);
    } finally {
      Object.defineProperty(crypto, "randomUUID", { configurable: true, value: randomUUID });
    }
  });

  it("draws failures in the destructive look and offers the action", () => {
    const onClick = vi.fn();
    render(<Toaster />);
    act(() =>
      toast({
        title: "Échec",
        description: "Réseau indisponible",
        variant: "destructive",
        action: { label: "Réessayer", onClick },
      }),
    );
    const item = screen.getByText("Échec").closest("li")!;
    expect(item.className).toContain("bg-destructive");
    expect(screen.getByText("Réseau indisponible")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Réessayer" }));
    expect(onClick).toHaveBeenCalledTimes(1);
  });

  it("removes a toast closed by its button and stacks the newest above", () => {
    render(<Toaster />);
    act(() => {
      toast({ title: "Premier" });
      toast({ title: "Second" });
    });
    const items = [...document.querySelectorAll("ol > li")];
    // The viewport is a reversed column: the later item is drawn on top.
    expect(items.map((i) => i.textContent)).toEqual([
      expect.stringContaining("Premier"),
      expect.stringContaining("Second"),
    ]);
    fireEvent.click(screen.getAllByRole("button", { name: "Fermer" })[0]!);
    expect(ToastStore.getState().toasts.map((t) => t.title)).toEqual(["Second"]);
  });
});
