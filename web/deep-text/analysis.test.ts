import { describe, expect, it } from "vitest";
import { isEditInstruction, parseSpokenMode, stripLeadingFillers } from "./analysis";

describe("isEditInstruction", () => {
  it.each([
    // [text, instruction?, why]
    ["Euh, bon, corrige la conclusion", true, "two fillers, then an edit verb"],
    ["Corrigé.", true, "accent folded"],
    ["le patient va mieux", false, "plain dictation"],
    ["remplace 5 mg par 10 mg", true, "A, B and C"],
    ["change le traitement", true, "B and G"],
    ["mets 10 mg à la place", false, "C needs par/en/avec/au lieu"],
    ["il faudrait mettre à jour l'ordonnance", true, "A: mettre à jour"],
    ["on garde l'amoxicilline au lieu de la pénicilline", true, "D"],
    ["plutôt que trois jours", true, "D with an accent"],
    ["ajoute une toux sèche à la fin", true, "E"],
    ["ajoute une toux sèche", false, "E needs a place"],
    ["dans la conclusion mets une reprise à J8", true, "F"],
    ["sur les antécédents note un asthme", true, "F with the history noun"],
    ["pour dire que la conclusion est rassurante", true, "H"],
    ["pour dire bonjour", false, "H needs a target noun"],
    ["le compte-rendu change vite", true, "G: change with a target"],
    ["le temps change", false, "G needs a target or C"],
    ["modifier", true, "one verb"],
    ["modifiez", false, "a whole word only"],
    ["demodifie", false, "not inside a word"],
    ["cor\u200Brige la phrase", true, "zero-width characters dropped"],
    ["corrige\u0301 la phrase", true, "decomposed accent folded"],
    ["CHANGER le texte", true, "upper case"],
    ["euh euh euh euh corrige", true, "an edit verb anywhere (A)"],
    ["euh, bon, ok", false, "only fillers"],
    ["   \u200B  ", false, "only spaces"],
    ["", false, "empty"],
  ])("%s → %s (%s)", (text, expected) => {
    expect(isEditInstruction(text)).toBe(expected);
  });

  it("removes at most three fillers, each followed by a separator", () => {
    expect(stripLeadingFillers("euh, bon, alors, donc corrige")).toBe("donc corrige");
    expect(stripLeadingFillers("s'il vous plait… corrige")).toBe("corrige");
    expect(stripLeadingFillers("bonjour")).toBe("bonjour");
    expect(stripLeadingFillers("ok")).toBe("ok");
  });

  it("finds none in a long text of leads and articles without a verb", () => {
    const text = "dans le la partie pour sur ".repeat(80);
    expect(isEditInstruction(text)).toBe(false);
  });
});

describe("parseSpokenMode", () => {
  it.each([
    ["Mode assistant, corrige la phrase", "assistant", "corrige la phrase"],
    ["  mode   dictée : le patient", "dictation", "le patient"],
    ["Mode dicte\u0301e,le patient", "dictation", "le patient"],
    ["MODE ASSISTANT!? - corrige", "assistant", "corrige"],
    ["mode assistant", "assistant", ""],
    ["modeassistant corrige", null, "modeassistant corrige"],
    ["mode assistante corrige", null, "mode assistante corrige"],
    ["  le mode assistant", null, "le mode assistant"],
  ])("%j → %s, %j", (text, mode, rest) => {
    expect(parseSpokenMode(text)).toEqual({ mode, text: rest });
  });
});
