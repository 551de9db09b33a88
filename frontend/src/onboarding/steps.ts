export type Placement = 'center' | 'top' | 'bottom' | 'left' | 'right'
export type EditorAction = 'showMacroList' | 'showEditorTab'

export interface TourStep {
  id: string
  route?: string
  target?: string
  placement: Placement
  advance: 'next' | 'click'
  advanceOn?: string
  editorAction?: EditorAction
}

const anchor = (name: string) => `[data-tour="${name}"]`

export const TOUR_STEPS: readonly TourStep[] = [
  { id: 'welcome', route: '/', placement: 'center', advance: 'next' },
  { id: 'navMacros', target: anchor('nav-/macros'), placement: 'right', advance: 'click' },
  {
    id: 'createMacro',
    route: '/macros',
    target: anchor('create-macro'),
    placement: 'bottom',
    advance: 'click',
    editorAction: 'showMacroList',
  },
  { id: 'addAction', target: anchor('add-action'), placement: 'top', advance: 'click', editorAction: 'showEditorTab' },
  { id: 'radialMouse', target: anchor('radial-seg-0-0-0'), placement: 'left', advance: 'click' },
  { id: 'radialClick', target: anchor('radial-seg-1-0-0'), placement: 'left', advance: 'click' },
  {
    id: 'runMacro',
    target: anchor('run-button'),
    placement: 'bottom',
    advance: 'click',
    editorAction: 'showEditorTab',
  },
  { id: 'captureActions', route: '/', target: anchor('capture-button'), placement: 'bottom', advance: 'click' },
  { id: 'captureModal', target: anchor('capture-modal'), placement: 'right', advance: 'next' },
  {
    id: 'editorViews',
    route: '/macros',
    target: anchor('graph-view-button'),
    placement: 'bottom',
    advance: 'click',
    editorAction: 'showEditorTab',
  },
  {
    id: 'macroShortcut',
    target: anchor('editor-shortcut'),
    placement: 'bottom',
    advance: 'click',
    editorAction: 'showEditorTab',
  },
  {
    id: 'shortcutModal',
    target: anchor('shortcut-modal'),
    placement: 'right',
    advance: 'click',
    advanceOn: '[data-tour-advance]',
  },
  { id: 'navHelp', target: anchor('nav-/help'), placement: 'right', advance: 'click' },
  // No route: the user has just opened Help and stays there.
  { id: 'done', placement: 'center', advance: 'next' },
]
