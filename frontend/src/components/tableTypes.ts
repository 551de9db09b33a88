export type Breakpoint = 'sm' | 'md' | 'lg' | 'xl'

/** One column of a `HomeTable`. */
export interface TableColumn {
  /** Also the field read from each row. */
  key: string
  /** Empty for icon and action columns. */
  label: string
  /** Width classes: w-2-5, w-4, w-5, w-6, w-7, w-8, w-9, w-10 (rem). */
  classes?: string
  align?: 'left' | 'center' | 'right'
  /** Below this width the column is hidden: sm 640, md 768, lg 1024, xl 1280 px. */
  responsive?: Breakpoint
}

const FILLER_WIDTHS = ['75%', '50%', '66%', '83%', '80%']

/** Placeholder rows that keep a short table at its reserved height. */
export function fillerRowCount(rows: number, maxRows: number, isLoading: boolean): number {
  if (isLoading || rows === 0) return 0
  return Math.max(0, maxRows - rows)
}

export function fillerWidth(columnIndex: number): string {
  return FILLER_WIDTHS[columnIndex % FILLER_WIDTHS.length]
}
