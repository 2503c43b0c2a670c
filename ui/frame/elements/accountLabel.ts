/** How an account is offered in a drop-down: "{name} ({kind})". */
export function accountLabel(account: { name: string; kind: string }): string {
  return `${account.name} (${account.kind})`;
}
