import type { EditorAction } from '@/macros'

export const UNDO_LIMIT = 100
export const COALESCE_MS = 700

interface UndoRecord {
  baseline: string
  past: string[]
  future: string[]
  lastChangeAt: number
}

/** The list editor's undo history, one record per tab. */
export function createListUndo(now: () => number = Date.now) {
  const records = new Map<string, UndoRecord>()
  const text = (actions: EditorAction[]) => JSON.stringify(actions)

  function ensure(tabId: string, actions: EditorAction[]) {
    if (!records.has(tabId)) records.set(tabId, { baseline: text(actions), past: [], future: [], lastChangeAt: 0 })
  }

  function rebase(tabId: string, actions: EditorAction[]) {
    const record = records.get(tabId)
    if (record) record.baseline = text(actions)
    else ensure(tabId, actions)
  }

  function observe(tabId: string, actions: EditorAction[]) {
    const record = records.get(tabId)
    if (!record) return ensure(tabId, actions)
    const current = text(actions)
    if (current === record.baseline) return
    const at = now()
    if (record.past.length === 0 || at - record.lastChangeAt >= COALESCE_MS) {
      record.past.push(record.baseline)
      if (record.past.length > UNDO_LIMIT) record.past.shift()
    }
    record.lastChangeAt = at
    record.baseline = current
    record.future = []
  }

  function step(tabId: string, from: 'past' | 'future', to: 'past' | 'future'): EditorAction[] | null {
    const record = records.get(tabId)
    if (!record || record[from].length === 0) return null
    record[to].push(record.baseline)
    record.baseline = record[from].pop() as string
    record.lastChangeAt = 0
    return JSON.parse(record.baseline) as EditorAction[]
  }

  return {
    ensure,
    rebase,
    observe,
    undo: (tabId: string) => step(tabId, 'past', 'future'),
    redo: (tabId: string) => step(tabId, 'future', 'past'),
    canUndo: (tabId: string) => (records.get(tabId)?.past.length ?? 0) > 0,
    canRedo: (tabId: string) => (records.get(tabId)?.future.length ?? 0) > 0,
    clear: (tabId: string) => void records.delete(tabId),
  }
}

export type ListUndo = ReturnType<typeof createListUndo>
