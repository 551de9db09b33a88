/**
 * The shape of an action as the display functions read it. The page's action
 * model (`EditorAction`) satisfies it structurally, so these functions do not
 * depend on the store and the graph editor can hand them its nodes as well.
 */
export interface DisplayAction {
  id: string
  type: string
  category?: string
  parameters?: Record<string, unknown>
  description?: string
  repeat?: number
  isEnabled?: boolean
}

export type Translate = (key: string, values?: Record<string, unknown>) => string
