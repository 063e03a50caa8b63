import { act, render, screen } from "@testing-library/react";
import { Component, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ErrorBoundary } from "../../shared/ui";
import { createViewRoot } from "./bootstrap";
import { collectErrorMessages, logViewError, redactStack } from "./errors";
import { startView } from "./start-view";
import { viewFromQuery } from "./view";
import { ViewErrorBoundary } from "./view-error-boundary";

describe("viewFromQuery", () => {
  it.each([
    ["?view=overlay", "overlay"],
    ["?view=ambient-widget", "ambient-widget"],
    ["", "main"],
    ["?view=", "main"],
    ["?view=Overlay", "main"],
    ["?view=settings", "main"],
    ["?view=overlay&view=ambient-widget", "overlay"],
    ["?other=1&view=ambient-widget", "ambient-widget"],
  ])("%j shows the %s view", (search, view) => {
    expect(viewFromQuery(search)).toBe(view);
  });
});

describe("bootstrap", () => {
  // The session start-up calls the service; these tests are about the frame, so it never answers.
  beforeEach(() => {
    vi.stubGlobal("fetch", () => new Promise(() => {}));
  });

  afterEach(() => {
    vi.unstubAllGlobals();
    document.documentElement.removeAttribute("style");
    document.body.removeAttribute("style");
    document.body.innerHTML = "";
  });

  async function boot(search: string) {
    const root = document.createElement("div");
    document.body.append(root);
    await act(async () => {
      await startView(root, viewFromQuery(search));
    });
    return root;
  }

  it.each([
    // The overlay's page arrives after its first paint.
    ["?view=overlay", () => screen.findByTestId("overlay-card")],
    // The widget's page carries the consultation: its module graph takes a while to load.
    [
      "?view=ambient-widget",
      () => screen.findByText("Consultation ambiante", undefined, { timeout: 15_000 }),
    ],
  ])("renders %s on a transparent page", async (search, find) => {
    await boot(search);
    expect(await find()).toBeInTheDocument();
    expect(screen.queryByRole("navigation")).not.toBeInTheDocument();
    expect(document.documentElement.style.background).toBe("transparent");
    expect(document.body.style.background).toBe("transparent");
  });

  it("renders the router in the main window, with no inline background", async () => {
    await boot("");
    expect(screen.getByRole("navigation", { name: "Navigation" })).toBeInTheDocument();
    // The home page loads on demand; the test ends once it is there, not while it is on its way.
    expect(
      await screen.findByRole("tab", { name: /^Dictée/ }, { timeout: 15_000 }),
    ).toBeInTheDocument();
    expect(document.documentElement.getAttribute("style")).toBeNull();
    expect(document.body.getAttribute("style")).toBeNull();
  });
});

describe("error redaction", () => {
  it("keeps the messages of five links at most, longest first, stopping at a non-error", () => {
    let chain: unknown = new Error("m6");
    for (const m of ["m5", "m4", "m3", "m2 long", "m1"]) chain = new Error(m, { cause: chain });
    expect(collectErrorMessages(chain)).toEqual(["m2 long", "m1", "m3", "m4", "m5"]);
    const broken = new Error("outer", { cause: "a string cause" });
    expect(collectErrorMessages(broken)).toEqual(["outer"]);
    expect(collectErrorMessages("not an error")).toEqual([]);
  });

  it("replaces the longer message first so no tail is left", () => {
    const cause = new Error("token abc123 refusé");
    const error = new Error("token abc123", { cause });
    error.stack = `Error: token abc123\n  caused by token abc123 refusé\n    at f (x.js:1:1)`;
    expect(redactStack(error)).toBe(
      "Error: [message omis]\n  caused by [message omis]\n    at f (x.js:1:1)",
    );
  });

  it("leaves an error without stack unchanged", () => {
    const error = new Error("x");
    error.stack = undefined;
    expect(redactStack(error)).toBeUndefined();
    expect(redactStack(42)).toBeUndefined();
  });

  it("logs a record without the message", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const error = new TypeError("patient Dupont");
    logViewError("OverlayPage", error, { componentStack: "\n  at OverlayPage" });
    expect(log).toHaveBeenCalledWith("[orvane:error-boundary]", {
      component: "OverlayPage",
      name: "TypeError",
      componentStack: "\n  at OverlayPage",
      stack: expect.not.stringContaining("patient Dupont"),
    });
    logViewError("AmbientWidgetPage", "just a string", {});
    expect(log).toHaveBeenLastCalledWith("[orvane:error-boundary]", {
      component: "AmbientWidgetPage",
    });
    log.mockRestore();
  });

  it("keeps a failing floating view empty and logs it once", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    function Broken(): never {
      throw new Error("secret");
    }
    const { container } = render(
      <ViewErrorBoundary component="OverlayPage">
        <Broken />
      </ViewErrorBoundary>,
    );
    expect(container).toBeEmptyDOMElement();
    const ours = log.mock.calls.filter((c) => c[0] === "[orvane:error-boundary]");
    expect(ours).toHaveLength(1);
    expect(ours[0]![1]).toMatchObject({ component: "OverlayPage", name: "Error" });
    expect(JSON.stringify(ours[0]![1])).not.toContain("secret");
    log.mockRestore();
  });

  describe("in a window's root", () => {
    function Broken(): never {
      throw new Error("patient Dupont");
    }
    class OtherBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
      state = { failed: false };
      static getDerivedStateFromError() {
        return { failed: true };
      }
      render() {
        return this.state.failed ? null : this.props.children;
      }
    }

    type Wrap = (child: ReactNode) => ReactNode;
    it.each<[string, Wrap, string[]]>([
      [
        "a floating view",
        (child) => <ViewErrorBoundary component="OverlayPage">{child}</ViewErrorBoundary>,
        ["[orvane:error-boundary]"],
      ],
      [
        "a quiet boundary",
        (child) => (
          <ErrorBoundary quiet fallback={null}>
            {child}
          </ErrorBoundary>
        ),
        [],
      ],
      [
        "a boundary that reports",
        (child) => <ErrorBoundary>{child}</ErrorBoundary>,
        ["ErrorBoundary a intercepté une exception :"],
      ],
      [
        "a boundary of another library",
        (child) => <OtherBoundary>{child}</OtherBoundary>,
        ["Error"],
      ],
    ])("leaves the report of %s alone", async (_name, wrap, reports) => {
      const log = vi.spyOn(console, "error").mockImplementation(() => {});
      const root = createViewRoot(document.createElement("div"));
      await act(async () => {
        root.render(wrap(<Broken />));
      });
      expect(log.mock.calls.map((c) => (c[0] instanceof Error ? "Error" : c[0]))).toEqual(reports);
      const overlay = log.mock.calls.find((c) => c[0] === "[orvane:error-boundary]");
      if (overlay) expect(JSON.stringify(overlay)).not.toContain("patient Dupont");
      act(() => root.unmount());
      log.mockRestore();
    });
  });
});
