-- kind: rows
-- params: org
-- Title page. Type 0 for a head organisation, 1 for a branch.
SELECT i.ID, i.PARENT_ID, i.NAME AS institution_name, i.NAME_FULL,
       i.OKPO, i.OKATO, i.OKFS, i.OKOGU, i.OKOPF,
       i.KAT_OU, i.STATUS_OU, i.TYPE_OU,
       k.NAME AS KAT_NAME, st.NAME AS STATUS_NAME, ty.NAME AS TYPE_NAME,
       CASE WHEN i.ID = i.PARENT_ID THEN 0 ELSE 1 END AS Type,
       i.Vedomst, i.POST, i.Website, i.Email, i.Data,
       i.Leader_Fio, i.Leader_Position, i.Leader_Tel,
       f.OKUD, f.YEAR
FROM T_INSTITUTION i
  LEFT JOIN T_TITUL_KAT k ON k.ID = i.KAT_OU
  LEFT JOIN T_TITUL_STATUS st ON st.ID = i.STATUS_OU
  LEFT JOIN T_TITUL_TYPE ty ON ty.ID = i.TYPE_OU
  LEFT JOIN T_FORMS f ON f.ID = 18
WHERE i.ID = ?1
