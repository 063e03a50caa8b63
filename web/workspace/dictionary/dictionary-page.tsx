import { useState } from "react";
import { TabStrip } from "../../shared/ui";
import { CorrectionsTab } from "./corrections-tab";
import { DICTIONARY_TEXTS } from "./texts";
import { VocabularyTab } from "./vocabulary-tab";

type Tab = "corrections" | "vocabulary";

const TABS: { id: Tab; label: string }[] = [
  { id: "corrections", label: DICTIONARY_TEXTS.correctionsTab },
  { id: "vocabulary", label: DICTIONARY_TEXTS.vocabularyTab },
];

/** The account's dictionary: the corrections and the vocabulary the service applies. */
export function DictionaryPage() {
  const [tab, setTab] = useState<Tab>("corrections");
  return (
    <div className="flex h-full flex-col gap-phi-3 overflow-y-auto p-phi-4">
      <nav aria-label={DICTIONARY_TEXTS.sections}>
        <TabStrip tabs={TABS} selected={tab} onSelect={setTab} look="underline" />
      </nav>
      <div role="tabpanel">{tab === "corrections" ? <CorrectionsTab /> : <VocabularyTab />}</div>
    </div>
  );
}
