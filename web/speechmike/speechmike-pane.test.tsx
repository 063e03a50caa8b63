import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_DEVICE_BUTTONS, SettingsStore } from "../shared/settings";
import { installFakeBridge } from "../shared/shell-client/testing";
import { EMPTY_SPEECHMIKE_DIAGNOSTICS, type SpeechMikeDiagnostics } from "./constants";
import { speechMikeDiagnosticText } from "./pane-texts";
import { resetSpeechMikeDriverForTests } from "./speechmike-driver";
import { SpeechMikePane } from "./speechmike-pane";
import { SpeechMikeStore } from "./speechmike-store";

const VENDOR = {
  vendorId: 0x0911,
  productId: 0x0c1c,
  usagePage: 0xffa0,
  usage: 1,
  path: "/dev/hidraw3",
};

const FULL: SpeechMikeDiagnostics = {
  status: "connected",
  devices: [
    {
      vendorId: 0x0911,
      productId: 0x0c1c,
      usagePage: 0xffa0,
      usage: 1,
      product: "SpeechMike III",
      supported: true,
      reason: "Compatible (collection HID vendeur)",
    },
    {
      vendorId: 0x0911,
      productId: 0x0c1c,
      usagePage: 0x0c,
      usage: 1,
      product: null,
      supported: false,
      reason: "Collection HID secondaire (gamepad/pédale) — ignorée",
    },
  ],
  opened: VENDOR,
  listening: [VENDOR, { ...VENDOR, usagePage: 0x0c, path: "/dev/hidraw4" }],
  reportsReceived: 12,
  lastReportHex: "80 00 00 00 00 00 00 00 01",
  lastReportSource: "0xffa0/1",
  lastSwitch: "hid 2026-12-16T21:00:00Z",
};

describe("SpeechMike diagnostic text", () => {
  it.each([
    [
      "a desktop with an opened collection",
      "connected",
      FULL,
      true,
      "Vantrel Orvane — diagnostic SpeechMike\n" +
        "Statut: connected\n" +
        "Plateforme: desktop (hidapi)\n" +
        "Collection vendeur ouverte: 0x0911:0x0c1c usage=0xffa0/1 path=/dev/hidraw3\n" +
        "Collections écoutées:\n" +
        "  · 0xffa0/1 (0x0c1c) path=/dev/hidraw3\n" +
        "  · 0x000c/1 (0x0c1c) path=/dev/hidraw4\n" +
        "Rapports bruts reçus: 12\n" +
        "Dernier rapport: 80 00 00 00 00 00 00 00 01 (source 0xffa0/1)\n" +
        "Dernière bascule: hid 2026-12-16T21:00:00Z\n" +
        "\n" +
        "Périphériques Philips vus:\n" +
        "- 0x0911:0x0c1c usage=0xffa0/1 « SpeechMike III » → OK (Compatible (collection HID vendeur))\n" +
        "- 0x0911:0x0c1c usage=0x000c/1 → rejeté (Collection HID secondaire (gamepad/pédale) — ignorée)\n",
    ],
    [
      "a browser that has seen nothing",
      "none",
      EMPTY_SPEECHMIKE_DIAGNOSTICS,
      false,
      "Vantrel Orvane — diagnostic SpeechMike\n" +
        "Statut: none\n" +
        "Plateforme: web (WebHID)\n" +
        "Collection vendeur ouverte: aucune\n" +
        "Collections écoutées:\n" +
        "  aucune\n" +
        "Rapports bruts reçus: 0\n" +
        "Dernier rapport: aucun\n" +
        "Dernière bascule: aucune\n" +
        "\n" +
        "Périphériques Philips vus:\n" +
        "- Aucun périphérique Philips vu à l’énumération.\n",
    ],
  ])("is written byte for byte for %s", (_, status, diagnostics, desktop, text) => {
    expect(speechMikeDiagnosticText(status, diagnostics, desktop)).toBe(text);
  });
});

describe("SpeechMikePane", () => {
  let bridge: ReturnType<typeof installFakeBridge> | null = null;
  const desktop = () => {
    bridge = installFakeBridge();
    bridge.on("speechmike_get_diagnostics", () => FULL);
    bridge.on("speechmike_write_report", () => null);
  };

  beforeEach(() => {
    resetSpeechMikeDriverForTests();
    SettingsStore.getState().resetDeviceButtons();
  });

  afterEach(() => {
    cleanup();
    bridge?.remove();
    bridge = null;
    vi.useRealTimers();
    vi.unstubAllGlobals();
    SpeechMikeStore.getState().setDetection({ status: "none", device: null, message: null });
  });

  const detect = (status: string, productId: number | null, message: string | null = null) =>
    SpeechMikeStore.getState().setDetection({
      status,
      device:
        productId === null
          ? null
          : { vendorId: 0x0911, productId, model: "SpeechMike", transport: "hid-native" },
      message,
    });

  it.each([
    {
      name: "browser mode on the desktop",
      status: "connected-browser",
      productId: 0x0fa0,
      label: "SpeechMike détecté — mode Navigateur (boutons inactifs)",
      dot: "bg-warning",
      messageBox: true,
      hidRow: true,
      table: true,
    },
    {
      name: "wrong mode",
      status: "wrong-mode",
      productId: 0x0fa0,
      label: "SpeechMike détecté — mauvais mode",
      dot: "bg-warning",
      messageBox: true,
      hidRow: false,
      table: false,
    },
    {
      name: "permission",
      status: "permission",
      productId: null,
      label: "SpeechMike détecté — permission requise",
      dot: "bg-warning",
      messageBox: true,
      hidRow: false,
      table: false,
    },
    {
      name: "connected",
      status: "connected",
      productId: 0x0c1c,
      label: "SpeechMike",
      dot: "bg-success",
      messageBox: false,
      hidRow: false,
      table: true,
    },
  ])("shows $name on the desktop", (c) => {
    desktop();
    detect(c.status, c.productId, "Texte du poste");
    render(<SpeechMikePane />);
    expect(screen.getByText(c.label)).toBeTruthy();
    expect(screen.getByTestId("speechmike-status-dot").className).toContain(c.dot);
    expect(screen.queryByText("Texte du poste") !== null).toBe(c.messageBox);
    expect(screen.queryByRole("button", { name: /Passer en mode HID/ }) !== null).toBe(c.hidRow);
    expect(screen.queryByLabelText("Record (enregistrer)") !== null).toBe(c.table);
    expect(screen.queryByRole("button", { name: /Connecter|Reconnecter/ })).toBeNull();
  });

  it("explains the automatic detection on the desktop, and WebHID in a browser without it", () => {
    desktop();
    const { unmount } = render(<SpeechMikePane />);
    expect(screen.getByText(/Détection automatique au branchement/)).toBeTruthy();
    unmount();
    bridge?.remove();
    bridge = null;
    render(<SpeechMikePane />);
    expect(screen.getByText(/nécessite Chrome ou Edge \(WebHID\)/)).toBeTruthy();
    expect(screen.queryByText(/Détection automatique/)).toBeNull();
  });

  it("maps a button, resets the map, and switches to HID mode", async () => {
    desktop();
    detect("connected-browser", 0x0fa0);
    render(<SpeechMikePane />);
    fireEvent.change(screen.getByLabelText("F3"), { target: { value: "switchMode" } });
    expect(SettingsStore.getState().deviceButtons.f3).toBe("switchMode");
    fireEvent.click(screen.getByRole("button", { name: /Réinitialiser/ }));
    expect(SettingsStore.getState().deviceButtons).toEqual(DEFAULT_DEVICE_BUTTONS);
    fireEvent.click(screen.getByRole("button", { name: /Passer en mode HID/ }));
    await waitFor(() => expect(bridge?.callsTo("speechmike_write_report")).toHaveLength(1));
  });

  it("copies the diagnostic it shows, and says so for a moment", async () => {
    desktop();
    detect("connected", 0x0c1c);
    const writeText = vi.fn<(text: string) => Promise<void>>(async () => {});
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    render(<SpeechMikePane />);
    fireEvent.click(screen.getByRole("button", { name: /Diagnostic du dictaphone/ }));
    // The second listened collection only: the first is the opened one.
    expect(await screen.findByText("Écoute aussi : 0x000c/1")).toBeTruthy();
    expect(screen.getByText("12").tagName).toBe("STRONG");
    vi.useFakeTimers();
    fireEvent.click(screen.getByRole("button", { name: /Copier le diagnostic complet/ }));
    await act(async () => {});
    expect(writeText).toHaveBeenCalledWith(speechMikeDiagnosticText("connected", FULL, true));
    expect(screen.getByRole("button", { name: /Diagnostic copié !/ })).toBeTruthy();
    await act(async () => {
      vi.advanceTimersByTime(1500);
    });
    expect(screen.getByRole("button", { name: /Copier le diagnostic complet/ })).toBeTruthy();
  });
});
