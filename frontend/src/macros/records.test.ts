import { describe, expect, it } from 'vitest'
import { ACTION_TYPE_MAP, toEditorActionType, toStoredActionType } from './actionTypes'
import { buildMacroRecord, loadMacroContent } from './records'
import type { MacroContent } from './types'

describe('the action-type map', () => {
  it.each([
    ['left-click', 'left_click'],
    ['window-actions-category', 'window_actions_category'],
    ['delay', 'delay'],
    // Outside the table: stored exactly as named, in both directions.
    ['application-launch', 'application-launch'],
  ])('%s is stored as %s and read back', (editor, stored) => {
    expect(toStoredActionType(editor)).toBe(stored)
    expect(toEditorActionType(stored)).toBe(editor)
  })

  it('holds the 73 editor types, each mapped to its snake_case form', () => {
    expect(ACTION_TYPE_MAP.size).toBe(73)
    for (const [editor, stored] of ACTION_TYPE_MAP) expect(stored).toBe(editor.replaceAll('-', '_'))
  })

  it('leaves an unknown snake_case type alone rather than guessing a kebab-case one', () => {
    expect(toEditorActionType('application_launch')).toBe('application_launch')
  })

  it('stores an editor type already in snake_case unchanged and reads it back as the mapped one', () => {
    expect(toStoredActionType('notification_category')).toBe('notification_category')
    expect(toEditorActionType('notification_category')).toBe('notification-category')
  })
})

describe('buildMacroRecord and loadMacroContent', () => {
  const content: MacroContent = {
    name: 'Morning routine',
    actions: [
      {
        id: 'a',
        type: 'left-click',
        category: 'Souris',
        parameters: { x: 10, y: 20, modifiers: ['ctrl'] },
        description: 'Clic gauche',
        repeat: 3,
      },
      { id: 'b', type: 'delay', parameters: { duration: 250, unit: 'ms' }, repeat: 0 },
      { id: 'c', type: 'application-launch', parameters: {}, isEnabled: false, positionX: 12.5, positionY: -4 },
    ],
  }

  it('stores a list content in the stored form with the page defaults', () => {
    const { macro, actions } = buildMacroRecord(content, 'm-1')
    expect(macro).toMatchObject({
      id: 'm-1',
      name: 'Morning routine',
      is_favorite: false,
      is_enabled: true,
      version: 1,
      tags: '',
      execution_count: 0,
      icon_name: 'KivoIcon',
      icon_color: 'blue',
      execution_mode: 'debounce',
      actions_count: 0,
      graph_json: null,
    })
    expect(macro.created_at).toBe(macro.updated_at)
    expect('shortcut' in macro || 'last_opened' in macro || 'folder_id' in macro).toBe(false)
    expect(actions.map((row) => [row.action_type, row.position, row.parameters, row.is_enabled])).toEqual([
      ['left_click', 0, '{"x":10,"y":20,"modifiers":["ctrl"]}', true],
      ['delay', 1, '{"duration":250,"unit":"ms"}', true],
      ['application-launch', 2, '{}', false],
    ])
    expect(actions.every((row) => row.macro_id === 'm-1' && row.created_at === macro.created_at)).toBe(true)
    expect('repeat_count' in actions[1]).toBe(false)
    expect('category' in actions[1] || 'description' in actions[1]).toBe(false)
    expect([actions[0].position_x, actions[2].position_x, actions[2].position_y]).toEqual([null, 12.5, -4])
  })

  it.each([
    [2.6, 3],
    [1, 1],
    [0.4, undefined],
    [-2, undefined],
    [Number.NaN, undefined],
    [undefined, undefined],
  ])('stores a repeat count of %s as %s', (repeat, stored) => {
    const { actions } = buildMacroRecord({ name: 'n', actions: [{ id: 'a', type: 'delay', parameters: {}, repeat }] })
    expect(actions[0].repeat_count).toBe(stored)
  })

  it('gives a new macro id when none is given, and every action a fresh id on every save', () => {
    const first = buildMacroRecord(content)
    const second = buildMacroRecord(content, first.macro.id)
    expect(first.macro.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
    const ids = [...first.actions, ...second.actions].map((row) => row.id)
    expect(new Set([...ids, 'a', 'b', 'c']).size).toBe(ids.length + 3)
  })

  it('loads back what it stored, a repeat of 0 coming back absent', () => {
    const { macro, actions } = buildMacroRecord(content, 'm-1')
    const loaded = loadMacroContent(macro, [...actions].reverse())
    expect(loaded.name).toBe('Morning routine')
    expect(loaded.graph).toBeUndefined()
    const strip = (list: MacroContent['actions']) => list.map((action) => ({ ...action, id: undefined }))
    expect(strip(loaded.actions)).toEqual([
      {
        id: undefined,
        type: 'left-click',
        category: 'Souris',
        parameters: { x: 10, y: 20, modifiers: ['ctrl'] },
        description: 'Clic gauche',
        repeat: 3,
        isEnabled: true,
      },
      { id: undefined, type: 'delay', parameters: { duration: 250, unit: 'ms' }, isEnabled: true },
      { id: undefined, type: 'application-launch', parameters: {}, isEnabled: false, positionX: 12.5, positionY: -4 },
    ])
  })

  it('reads stored rows in position order, empty texts and nulls as absent', () => {
    const row = (position: number, extra: object) => ({
      id: `r${position}`,
      macro_id: 'm',
      action_type: 'type_text',
      parameters: '{"text":"x"}',
      position,
      is_enabled: true,
      created_at: 1,
      updated_at: 1,
      ...extra,
    })
    const rows = [
      row(2, { category: '', description: null, repeat_count: null }),
      row(0, { repeat_count: 0, position_x: null }),
      row(1, {}),
    ]
    const loaded = loadMacroContent({ name: 'n', graph_json: null }, rows)
    expect(loaded.actions.map((a) => a.id)).toEqual(['r0', 'r1', 'r2'])
    expect(rows.map((r) => r.id)).toEqual(['r0', 'r1', 'r2'])
    expect(loaded.actions[2]).toEqual({ id: 'r2', type: 'type-text', parameters: { text: 'x' }, isEnabled: true })
    expect(loaded.actions[0]).not.toHaveProperty('positionX')
  })

  it('stores a graph content without rows and loads it back as a graph', () => {
    const graph = { nodes: [{ id: 'start', type: 'start', parameters: {} }], edges: [] }
    const { macro, actions } = buildMacroRecord({ name: 'g', actions: [], graph })
    expect(actions).toEqual([])
    expect(macro.graph_json).toBe('{"nodes":[{"id":"start","type":"start","parameters":{}}],"edges":[]}')
    expect(loadMacroContent(macro, [])).toEqual({ name: 'g', actions: [], graph })
  })

  it('loads the rows as a list when the stored graph text is not JSON', () => {
    const rows = [
      {
        id: 'r',
        macro_id: 'm',
        action_type: 'delay',
        parameters: '{}',
        position: 0,
        is_enabled: true,
        created_at: 1,
        updated_at: 1,
      },
    ]
    const loaded = loadMacroContent({ name: 'n', graph_json: '{nodes:' }, rows)
    expect(loaded.graph).toBeUndefined()
    expect(loaded.actions.map((a) => a.type)).toEqual(['delay'])
  })

  it('refuses a row whose parameters are not JSON', () => {
    const rows = [
      {
        id: 'r',
        macro_id: 'm',
        action_type: 'delay',
        parameters: '{oops',
        position: 0,
        is_enabled: true,
        created_at: 1,
        updated_at: 1,
      },
    ]
    expect(() => loadMacroContent({ name: 'n' }, rows)).toThrow(SyntaxError)
  })
})
