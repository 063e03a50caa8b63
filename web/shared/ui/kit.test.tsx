import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { avatarInitials } from "./avatar";
import { cn } from "./cn";
import { ConfirmDialog } from "./dialog";
import { ErrorBoundary } from "./error-boundary";
import { Switch } from "./form";
import { Icon } from "./icon";
import { normalizeIconClasses } from "./icons";
import { Logo } from "./logo";

describe("cn", () => {
  it.each([
    [["text-sm", "text-phi-2"], "text-phi-2"],
    [["text-phi-2", "text-primary-foreground"], "text-phi-2 text-primary-foreground"],
    [["px-4", false, undefined, "px-8"], "px-8"],
    [["h-10 rounded-phi-md px-4", "px-phi-3"], "h-10 rounded-phi-md px-phi-3"],
    [["rounded-md", { "rounded-phi-lg": true, hidden: false }], "rounded-phi-lg"],
  ])("%j gives %j", (args, expected) => {
    expect(cn(...args)).toBe(expected);
  });
});

describe("normalizeIconClasses", () => {
  it.each([
    ["fa-xmark", "fa-duotone fa-solid fa-xmark"],
    ["fa-solid fa-xmark", "fa-duotone fa-solid fa-xmark"],
    ["fa-regular fa-xmark fa-lg", "fa-duotone fa-solid fa-xmark"],
    ["fa-brands fa-whatsapp", "fa-brands fa-whatsapp"],
    ["fab  fa-whatsapp ", "fab fa-whatsapp"],
    ["fa-duotone fa-microphone", "fa-duotone fa-solid fa-microphone"],
    ["fad fa-microphone", "fa-duotone fa-solid fad fa-microphone"],
    ["fa-duotone fa-regular fa-user", "fa-duotone fa-solid fa-regular fa-user"],
    ["fa-duotone fa-solid fa-user", "fa-duotone fa-solid fa-user"],
    ["fa-sharp-duotone fa-user", "fa-duotone fa-solid fa-sharp-duotone fa-user"],
    ["fa-2x", "fa-duotone fa-solid fa-2x"],
    ["fa-light fa-2xl fa-10x fa-gear", "fa-duotone fa-solid fa-gear"],
    ["house", "fa-duotone fa-solid house"],
    ["", ""],
    ["   ", "   "],
  ])("%j gives %j", (input, expected) => {
    expect(normalizeIconClasses(input)).toBe(expected);
  });

  it("renders a fixed-width, hidden icon with its own classes last", () => {
    const { container } = render(<Icon icon="fa-gear" spin className="text-primary" title="R" />);
    const i = container.querySelector("i")!;
    expect(i.className).toBe("fa-duotone fa-solid fa-gear fa-fw fa-spin text-primary");
    expect(i).toHaveAttribute("aria-hidden", "true");
    expect(i).toHaveAttribute("title", "R");
  });
});

describe("avatarInitials", () => {
  it.each([
    ["Ada", "Lovelace", "a@b.fr", "AL"],
    [undefined, "lovelace", undefined, "L"],
    [null, null, "zoe@exemple.fr", "Z"],
    ["ada", "", "a@b.fr", "A"],
    [undefined, undefined, undefined, "?"],
  ])("%s %s %s gives %s", (first, last, email, expected) => {
    expect(avatarInitials(first, last, email)).toBe(expected);
  });
});

describe("Logo", () => {
  it("scales its badge with the size and leaves out an empty product word", () => {
    const { container } = render(<Logo size={20} product="" />);
    const badge = container.querySelector<HTMLElement>("[data-logo-badge]")!;
    expect(badge.textContent).toBe("el");
    expect(badge.style.borderRadius).toBe("9.4px");
    expect(badge.style.padding).toBe("6.4px 5.2px");
    expect(container.textContent).toBe("Vantrel");
  });

  it("writes the product word after the badge", () => {
    const { container } = render(<Logo size={19} />);
    expect(container.textContent).toBe("VantrelOrvane");
  });
});

describe("ErrorBoundary", () => {
  function Boom(): never {
    throw new Error("panne");
  }

  it("shows the default fallback with the message and logs it", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <ErrorBoundary>
        <Boom />
      </ErrorBoundary>,
    );
    expect(screen.getByText("Une erreur est survenue")).toBeInTheDocument();
    expect(screen.getByText("panne")).toBeInTheDocument();
    expect(log.mock.calls.some((c) => c[0] === "ErrorBoundary a intercepté une exception :")).toBe(
      true,
    );
    log.mockRestore();
  });

  it("renders nothing with an empty fallback and stays silent when quiet, still reporting", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const onError = vi.fn();
    const { container } = render(
      <ErrorBoundary fallback={null} quiet onError={onError}>
        <Boom />
      </ErrorBoundary>,
    );
    expect(container).toBeEmptyDOMElement();
    expect(onError).toHaveBeenCalledWith(
      expect.objectContaining({ message: "panne" }),
      expect.anything(),
    );
    expect(log.mock.calls.some((c) => c[0] === "ErrorBoundary a intercepté une exception :")).toBe(
      false,
    );
    log.mockRestore();
  });
});

describe("Switch", () => {
  it("keeps its size classes over a caller's", () => {
    render(<Switch size="lg" className="h-6" aria-label="s" />);
    const track = screen.getByRole("switch");
    expect(track.className).toContain("h-9");
    expect(track.className).not.toContain("h-6");
  });
});

describe("ConfirmDialog", () => {
  function Harness({ destructive, onConfirm }: { destructive?: boolean; onConfirm: () => void }) {
    const [open, setOpen] = useState(true);
    return (
      <ConfirmDialog
        open={open}
        onOpenChange={setOpen}
        title="Supprimer ?"
        destructive={destructive}
        onConfirm={onConfirm}
      />
    );
  }

  it("confirms once and closes", async () => {
    const onConfirm = vi.fn();
    render(<Harness destructive onConfirm={onConfirm} />);
    expect(screen.getByRole("button", { name: "Annuler" })).toBeInTheDocument();
    const confirm = screen.getByRole("button", { name: "Confirmer" });
    expect(confirm.className).toContain("bg-destructive");
    await userEvent.click(confirm);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it.each([
    ["cancel", async () => userEvent.click(screen.getByRole("button", { name: "Annuler" }))],
    ["Escape", async () => userEvent.keyboard("{Escape}")],
  ])("closes on %s without confirming", async (_name, close) => {
    const onConfirm = vi.fn();
    render(<Harness onConfirm={onConfirm} />);
    await close();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(onConfirm).not.toHaveBeenCalled();
  });
});
