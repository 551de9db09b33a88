// The graph runner family: runs the graph the editor shows (not the stored one),
// so unsaved edits run as drawn. The answer comes once the run has ended and its
// history is written; a stopped run answers null like a successful one.
import { invoke } from '@/shell'
import type { PageGraph } from '@/graph/model'

export function executeMacroGraphFromEditor(graph: PageGraph, macroId?: string, macroName?: string): Promise<null> {
  const args: Record<string, unknown> = { graph }
  if (macroId !== undefined) args.macroId = macroId
  if (macroName !== undefined) args.macroName = macroName
  return invoke<null>('execute_macro_graph_from_editor', args)
}
