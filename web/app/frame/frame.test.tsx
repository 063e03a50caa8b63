import type { ReactNode } from "react";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { describe, expect, it, vi } from "vitest";
import { installMatchMedia } from "../../test-support/media";
import { DARK_SCHEME_QUERY, ThemeStore } from "../../shared/platform";
import { AccountBlock, accountDisplayName } from "./account-block";
import { MobileHeader, PageHeader } from "./headers";
import { Sidebar } from "./sidebar";

const ada = { firstName: "Ada", lastName: null, email: "ada@exemple.fr", avatar: null };

describe("accountDisplayName", () => {
  it.each([
    [{ firstName: "Ada", lastName: "Lovelace", email: "a@b.fr" }, "Ada Lovelace"],
    [{ firstName: "Ada", lastName: null, email: "a@b.fr" }, "Ada"],
    [{ firstName: " ", lastName: "", email: "a@b.fr" }, "a@b.fr"],
  ])("%j is shown as %s", (user, name) => {
    expect(accountDisplayName(user)).toBe(name);
  });
});

describe("AccountBlock", () => {
  it.each([
    [true, ["Connexion"]],
    [false, ["Inscription gratuite", "Connexion"]],
  ])("collapsed %s offers %j to nobody signed in", async (collapsed, buttons) => {
    const onStartAuth = vi.fn();
    render(<AccountBlock collapsed={collapsed} onStartAuth={onStartAuth} user={null} />);
    expect(
      screen.getAllByRole("button").map((b) => b.getAttribute("aria-label") ?? b.textContent),
    ).toEqual(buttons);
    for (const b of screen.getAllByRole("button")) await userEvent.click(b);
    expect(onStartAuth.mock.calls).toEqual(collapsed ? [["login"]] : [["register"], ["login"]]);
  });

  it("shows the signed-in user and logs out from the account menu", async () => {
    const onLogout = vi.fn();
    render(<AccountBlock collapsed={false} user={ada} onLogout={onLogout} />);
    expect(screen.getByText("Ada")).toBeInTheDocument();
    expect(screen.getByText("ada@exemple.fr")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Compte" }));
    await userEvent.click(await screen.findByRole("menuitem", { name: "Déconnexion" }));
    expect(onLogout).toHaveBeenCalledTimes(1);
  });
});

describe("Sidebar", () => {
  const renderSidebar = (props: Partial<Parameters<typeof Sidebar>[0]> = {}, path = "/") =>
    render(
      <MemoryRouter initialEntries={[path]}>
        <Sidebar collapsed={false} settingsOpen={false} {...props} />
      </MemoryRouter>,
    );

  it("marks Paramètres current while the settings dialog is open, and opens it", async () => {
    const onOpenSettings = vi.fn();
    renderSidebar({ settingsOpen: true, onOpenSettings }, "/documents");
    const settings = screen.getByRole("button", { name: "Paramètres" });
    expect(settings).toHaveAttribute("aria-current", "page");
    await userEvent.click(settings);
    expect(onOpenSettings).toHaveBeenCalledTimes(1);
  });

  // A tooltip over a label already shown sits on the next item and takes its click.
  it.each([
    [false, null],
    [true, "Documents"],
  ])("collapsed %s, an item's tooltip is %s", (collapsed, tooltip) => {
    renderSidebar({ collapsed });
    const item = screen.getByRole("button", { name: "Documents" });
    expect(item.getAttribute("title")).toBe(tooltip);
  });

  it.each([
    ["dark", false, "rgb(232, 239, 246)"],
    ["system", true, "rgb(232, 239, 246)"],
    ["system", false, "rgb(15, 37, 64)"],
  ] as const)("draws the logo for theme %s (system dark %s)", (theme, systemDark, ink) => {
    installMatchMedia((q) => systemDark && q === DARK_SCHEME_QUERY);
    ThemeStore.setState({ theme });
    renderSidebar();
    expect(screen.getByText("Vantr")).toHaveStyle({ color: ink });
    ThemeStore.setState({ theme: "system" });
  });
});

describe("headers", () => {
  const at = (path: string, ui: ReactNode) =>
    render(<MemoryRouter initialEntries={[path]}>{ui}</MemoryRouter>);
  const title = () => screen.getByRole("heading", { level: 1 }).textContent;

  it.each([
    ["/", "Ada", "Bonjour Ada"],
    ["/", null, "Accueil"],
    ["/documents", "Ada", "Documents"],
  ])("the desktop header at %s for %s reads %s", (path, firstName, expected) => {
    at(path, <PageHeader firstName={firstName} />);
    expect(title()).toBe(expected);
  });

  it.each([
    ["/remote", "Cabinet 2", "Cabinet 2", false],
    ["/remote", null, "Télécommande", false],
    ["/settings", null, "Paramètres", false],
    ["/documents", null, "Documents", true],
  ])(
    "the phone header at %s with pairing %s reads %s (new document: %s)",
    (path, machine, expected, button) => {
      at(path, <MobileHeader pairedMachineName={machine} onNewDocument={() => {}} />);
      expect(title()).toBe(expected);
      expect(screen.queryByRole("button", { name: "Nouveau document" }) !== null).toBe(button);
    },
  );
});
