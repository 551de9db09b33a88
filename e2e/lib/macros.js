// Stored macros for tests that run them in the real executable, written through the
// page transport as the editor writes them.
import assert from 'node:assert/strict'
import { invoke } from './page.js'

const STAMP = 1700000000000

// A command's value; the test fails with the command's error otherwise.
export async function callOk(browser, cmd, args) {
  const r = await invoke(browser, cmd, args)
  assert.ok(r.ok, `${cmd} failed: ${JSON.stringify(r.error)}`)
  return r.value
}

// One action row of a macro, at `position`, enabled.
export function actionRow(id, macroId, position, actionType, parameters) {
  return {
    id,
    macro_id: macroId,
    action_type: actionType,
    category: null,
    parameters: JSON.stringify(parameters),
    description: null,
    repeat_count: null,
    position,
    position_x: null,
    position_y: null,
    is_enabled: true,
    created_at: STAMP,
    updated_at: STAMP,
  }
}

// Saves an enabled macro without a shortcut with these action rows.
// `fields` overrides members of the stored record (for example `last_opened`).
export async function storeMacro(browser, id, name, actions, fields = {}) {
  await callOk(browser, 'save_macro_with_actions', {
    macroData: {
      id,
      name,
      created_at: STAMP,
      updated_at: STAMP,
      last_opened: null,
      is_favorite: false,
      is_enabled: true,
      folder_id: null,
      version: 1,
      tags: '[]',
      execution_count: 0,
      icon_name: 'KivoIcon',
      icon_color: 'purple',
      shortcut: null,
      execution_mode: 'debounce',
      actions_count: actions.length,
      graph_json: null,
      ...fields,
    },
    actions,
  })
}
