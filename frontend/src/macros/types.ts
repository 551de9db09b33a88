// The page's model of a macro: the stored records as the back end sends and
// takes them (snake_case keys equal to the columns), and the editor's own form
// of a macro's content (kebab-case action types, parsed parameter objects).

/** A stored macro. Members left undefined are not sent, and the back end takes its default. */
export interface Macro {
  id: string
  name: string
  /** Milliseconds since the Unix epoch, like every time below. */
  created_at: number
  updated_at: number
  /** Absent (or null) when the macro was never opened in the editor. */
  last_opened?: number | null
  is_favorite: boolean
  is_enabled: boolean
  folder_id?: string | null
  version: number
  tags: string
  execution_count: number
  icon_name: string
  icon_color: string
  shortcut?: string | null
  execution_mode: string
  /** Computed by the back end when it reads a macro; never stored. */
  actions_count: number
  /** The graph document as JSON text, for a graph macro. */
  graph_json?: string | null
}

/** A stored action row of a list macro; its parameters are a JSON text. */
export interface MacroActionRow {
  id: string
  macro_id: string
  /** snake_case, see the type map. */
  action_type: string
  category?: string | null
  parameters: string
  description?: string | null
  repeat_count?: number | null
  position: number
  position_x?: number | null
  position_y?: number | null
  is_enabled: boolean
  created_at: number
  updated_at: number
}

export interface MacroWithActions {
  macro_info: Macro
  actions: MacroActionRow[]
}

/** Parameters of an action: the keys belong to its editor and to the engine. */
export type ActionParameters = Record<string, unknown>

/** One action as the editors hold it. Delays between rows are actions of type "delay". */
export interface EditorAction {
  id: string
  /** kebab-case ("left-click"); a type outside the map keeps whatever form it has. */
  type: string
  category?: string
  parameters: ActionParameters
  description?: string
  repeat?: number
  positionX?: number
  positionY?: number
  /** Absent means enabled. */
  isEnabled?: boolean
}

/** A graph document: nodes with an id, a type and parameters, beside the edges. */
export interface MacroGraph {
  nodes: Array<{ id: string; type: string; parameters?: ActionParameters; [member: string]: unknown }>
  edges: unknown[]
  [member: string]: unknown
}

/** What an editor tab holds for one macro. A content with a graph has no actions. */
export interface MacroContent {
  name: string
  actions: EditorAction[]
  graph?: MacroGraph
}

export type ViewMode = 'list' | 'graph'

export interface EditorTab {
  /** "tab_" + milliseconds + "_" + up to 9 base-36 characters. */
  id: string
  name: string
  macroId: string
  content: MacroContent
  /** Set by any change of the content, cleared by the next successful save. */
  isModified: boolean
  viewMode: ViewMode
}

export type SaveState = 'idle' | 'pending' | 'saving' | 'saved'
