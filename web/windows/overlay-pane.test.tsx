import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SettingsStore } from "../shared/settings";
import { installFakeBridge } from "../shared/shell-client/testing";
import { OverlayPane } from "./overlay-pane";

describe("OverlayPane", () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("lays out the grid in reading order around an empty centre, and shows the Dock switch only in the shell", () => {
    render(<OverlayPane />);
    const cells = screen
      .getAllByRole("button")
      .filter((b) => b.hasAttribute("aria-label"))
      .map((b) => b.getAttribute("aria-label"));
    expect(cells).toEqual([
      "Haut gauche",
      "Haut centre",
      "Haut droite",
      "Centre gauche",
      "Centre droite",
      "Bas gauche",
      "Bas centre",
      "Bas droite",
    ]);
    expect(screen.queryByText("S’adapter à la barre des tâches")).toBeNull();
    cleanup();
    const bridge = installFakeBridge();
    render(<OverlayPane />);
    expect(screen.getByText("S’adapter à la barre des tâches")).toBeInTheDocument();
    cleanup();
    bridge.remove();
  });

  it("stores a chosen position and moves the overlay at once", async () => {
    const bridge = installFakeBridge();
    vi.spyOn(console, "info").mockImplementation(() => {});
    bridge
      .on("plugin:window|get_all_windows", () => ["main", "overlay"])
      .on("plugin:window|current_monitor", () => ({
        name: null,
        size: { width: 1440, height: 900 },
        position: { x: 0, y: 0 },
        scaleFactor: 1,
      }))
      .on("screen_work_area_insets", () => ({ top: 0, right: 0, bottom: 70, left: 0 }))
      .on("plugin:window|set_position", () => null);
    render(<OverlayPane />);
    fireEvent.click(screen.getByRole("button", { name: "Haut droite" }));
    expect(SettingsStore.getState().overlayPosition).toBe("top-right");
    expect(screen.getByRole("button", { name: "Haut droite" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );
    await vi.waitFor(() => expect(bridge.callsTo("plugin:window|set_position")).toHaveLength(1));
    expect(bridge.callsTo("plugin:window|set_position")[0]!.args).toMatchObject({
      label: "overlay",
      value: { Logical: { x: 1440 - 24 - 260, y: 24 } },
    });
    cleanup();
    bridge.remove();
  });
});
