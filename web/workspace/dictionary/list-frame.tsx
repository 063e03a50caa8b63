import type { ReactNode } from "react";
import { useDictationCommands } from "../../shared/layout-commands";
import { Button, Input, toast } from "../../shared/ui";
import { ACCOUNT_REQUIRED_TEXT } from "../history/error-text";
import { dictionaryErrorText } from "./hooks";
import { DICTIONARY_TEXTS } from "./texts";

export interface ListFrameProps {
  intro: string;
  form: ReactNode;
  loading: boolean;
  error: string | null;
  onRetry: () => void;
  /** Whether the account has any entry at all (the search shows only then). */
  hasItems: boolean;
  /** Whether an entry matches the query. */
  hasMatches: boolean;
  query: string;
  onQuery: (query: string) => void;
  searchLabel: string;
  searchPlaceholder: string;
  empty: ReactNode;
  noMatch: (query: string) => string;
  children: ReactNode;
}

/** The frame both lists share: intro, add form, search, and the loading, error and empty states. */
export function ListFrame(props: ListFrameProps) {
  const query = props.query.trim();
  const { openAuth } = useDictationCommands() ?? {};
  let body: ReactNode;
  if (props.loading)
    body = <p className="text-sm text-muted-foreground">{DICTIONARY_TEXTS.loading}</p>;
  else if (props.error)
    body = (
      <div role="alert" className="flex flex-col items-start gap-phi-2">
        <p>{props.error}</p>
        {props.error === ACCOUNT_REQUIRED_TEXT ? (
          <>
            <p className="text-sm text-muted-foreground">{DICTIONARY_TEXTS.accountRequired}</p>
            {openAuth ? (
              <Button size="sm" onClick={openAuth}>
                {DICTIONARY_TEXTS.signIn}
              </Button>
            ) : null}
          </>
        ) : (
          <Button variant="outline" size="sm" onClick={props.onRetry}>
            {DICTIONARY_TEXTS.retry}
          </Button>
        )}
      </div>
    );
  else if (!props.hasItems) body = props.empty;
  else if (!props.hasMatches)
    body = (
      <div className="flex flex-col items-start gap-phi-2">
        <p>{props.noMatch(query)}</p>
        <Button variant="outline" size="sm" onClick={() => props.onQuery("")}>
          {DICTIONARY_TEXTS.clearSearch}
        </Button>
      </div>
    );
  else body = props.children;
  return (
    <div className="flex flex-col gap-phi-3">
      <p className="text-sm text-muted-foreground">{props.intro}</p>
      {props.form}
      {props.hasItems && !props.loading && !props.error ? (
        <Input
          type="search"
          aria-label={props.searchLabel}
          placeholder={props.searchPlaceholder}
          value={props.query}
          onChange={(event) => props.onQuery(event.target.value)}
        />
      ) : null}
      {body}
    </div>
  );
}

/** Runs one change of a list with its toasts; false when it failed. */
export async function withToasts(
  work: () => Promise<unknown>,
  done: { title: string; description: string },
  failed: string,
): Promise<boolean> {
  try {
    await work();
    toast(done);
    return true;
  } catch (error) {
    toast({
      title: DICTIONARY_TEXTS.errorTitle,
      description: dictionaryErrorText(error, failed),
      variant: "destructive",
    });
    return false;
  }
}

export const sortedBy = <T,>(items: T[], key: (item: T) => string) =>
  [...items].sort((a, b) => key(a).localeCompare(key(b)));

export const matches = (query: string, ...texts: string[]) => {
  const q = query.trim().toLowerCase();
  return !q || texts.some((t) => t.toLowerCase().includes(q));
};
