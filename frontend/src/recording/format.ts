// How a recording's length is written: the banner's running clock and the save
// dialog's summary.

function wholeSeconds(ms: number): number {
  return Number.isFinite(ms) && ms > 0 ? Math.floor(ms / 1000) : 0
}

/** "mm:ss", each part two digits at least. */
export function clockText(ms: number): string {
  const seconds = wholeSeconds(ms)
  const two = (n: number) => String(n).padStart(2, '0')
  return `${two(Math.floor(seconds / 60))}:${two(seconds % 60)}`
}

/** "2 min 5 sec" from one minute on, else "5 sec"; the same words in every language. */
export function durationSummary(ms: number): string {
  const seconds = wholeSeconds(ms)
  const minutes = Math.floor(seconds / 60)
  return minutes > 0 ? `${minutes} min ${seconds % 60} sec` : `${seconds} sec`
}
