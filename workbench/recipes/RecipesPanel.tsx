import { useRef, useState } from 'react';
import type { ProcessOptions } from '../../engine/records';
import { logCaughtRejection } from '../../desktop/error-bridge';
import { ConfirmDialog, useT } from '../../kit';
import { CloseIcon } from '../icons';
import { failureReason, useToast } from '../toast';
import { deleteRecipe, loadRecipes, recipeOptions, saveRecipe, type Recipe } from './recipes';

export interface RecipesPanelProps {
  options: ProcessOptions;
  onApply(options: ProcessOptions): void;
  disabled: boolean;
}

/** Saved option sets: read from storage each time the panel is shown. */
export function RecipesPanel({ options, onApply, disabled }: RecipesPanelProps) {
  const t = useT();
  const toast = useToast();
  const [list, setList] = useState<Recipe[]>(() => loadRecipes());
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [pendingDelete, setPendingDelete] = useState<string | null>(null);
  // Read synchronously, so two quick presses never save twice.
  const busyRef = useRef(false);
  const trimmed = name.trim();

  const begin = () => {
    if (busyRef.current) return false;
    busyRef.current = true;
    setBusy(true);
    return true;
  };
  const end = () => {
    busyRef.current = false;
    setBusy(false);
  };

  const save = async () => {
    if (trimmed === '' || !begin()) return;
    try {
      setList(await saveRecipe(trimmed, options));
      setName('');
    } catch (error) {
      // The stored list stays as it was; the user learns why.
      toast(t('recipes.saveFailed', { reason: failureReason(error) }), 'error');
      logCaughtRejection(error);
    } finally {
      end();
    }
  };

  const load = (recipe: Recipe) => {
    if (!begin()) return;
    try {
      onApply(recipeOptions(recipe));
    } catch (error) {
      logCaughtRejection(error);
    } finally {
      end();
    }
  };

  const confirmDelete = () => {
    if (pendingDelete === null) return;
    try {
      setList(deleteRecipe(pendingDelete));
      setPendingDelete(null);
    } catch (error) {
      logCaughtRejection(error);
    }
  };

  return (
    <>
      <fieldset className="recipes" disabled={disabled}>
        <legend>{t('recipes.title')}</legend>
        {list.length > 0 && (
          <ul className="recipe-list">
            {list.map((recipe, index) => (
              <li key={`${index}:${recipe.name}`} className="file-item">
                <span className="file-name" title={recipe.name}>
                  {recipe.name}
                </span>
                <button type="button" onClick={() => load(recipe)}>
                  {t('recipes.load')}
                </button>
                <button
                  type="button"
                  className="danger"
                  aria-label={t('recipes.delete', { name: recipe.name })}
                  title={t('recipes.delete', { name: recipe.name })}
                  onClick={() => setPendingDelete(recipe.name)}
                >
                  <CloseIcon />
                </button>
              </li>
            ))}
          </ul>
        )}
        <div className="field two-col">
          <div className="field">
            <label htmlFor="recipe-name">{t('recipes.name')}</label>
            <input id="recipe-name" type="text" placeholder={t('recipes.placeholder')} value={name} onChange={(event) => setName(event.currentTarget.value)} />
          </div>
          <div className="field">
            <label>{' '}</label>
            <button type="button" className="primary" disabled={trimmed === '' || busy} onClick={() => void save()}>
              {t('recipes.save')}
            </button>
          </div>
        </div>
        <p className="field-hint">{t('recipes.hint')}</p>
      </fieldset>
      <ConfirmDialog
        open={pendingDelete !== null}
        danger
        labels={{ title: t('confirm.recipeTitle'), confirm: t('confirm.delete'), cancel: t('confirm.cancel') }}
        body={t('confirm.recipeBody', { name: pendingDelete ?? '' })}
        onConfirm={confirmDelete}
        onCancel={() => setPendingDelete(null)}
      />
    </>
  );
}
